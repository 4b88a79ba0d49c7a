/*
 * Follows an import through events posted to the window. Each event passes through event() to
 * HandleProgress, which updates the counters, the state or the expected total and redraws what
 * changed. Row notices can be deferred: they then change just the fields, and ShowProgress draws
 * them later. The running time is summed from clock readings over the running stretches, with the
 * timer merely prompting a redraw. Button, Escape and title bar all lead to buttonClick, which
 * asks the importer to cancel until the run has ended and closes the window afterwards.
 */
#include "import/widgets/fuZorbin2ProgressDlg.h"

#include "import/Zorbin2.h"
#include "kit/SohoBtns.h"
#include "platform/classes/ElapsedTime.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Returns without waiting for the window. Qt's event queue owns the posted event and deletes it
// after delivery; notices posted to one window arrive in the order they were posted.
void PostZorbin2Progress(QObject *Window, int Kind, int Value)
{
    if (Window)
        QCoreApplication::postEvent(Window, new TZorbin2ProgressEvent(Kind, Value));
}

namespace {

QLabel *caption(QWidget *Parent, const char *Name, const QString &Text)
{
    auto *label = new QLabel(Text, Parent);
    label->setObjectName(QLatin1String(Name));
    return label;
}

// A value sits in a sunken bevel beside its caption.
QLabel *value(QWidget *Parent, const char *Name)
{
    auto *label = new QLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedHeight(19);
    label->setMinimumWidth(80);
    return label;
}

// Position x 100 / Maximum to the nearest whole number, halves to the even one.
int roundedPercent(int Position, int Maximum)
{
    // Multiplied in 64 bits, because a position above about 21 million times 100 no longer fits an
    // int. Maximum must not be 0. For 1 of 8, 100 / 8 is 12 with remainder 4, a tie, and the even
    // 12 stays; for 3 of 8, 300 / 8 is 37 with remainder 4, and the odd 37 becomes 38.
    const qint64 scaled = qint64(Position) * 100;
    qint64 quotient = scaled / Maximum;
    const qint64 twice = (scaled % Maximum) * 2;
    if (twice > Maximum || (twice == Maximum && quotient % 2 != 0))
        ++quotient;
    return int(quotient);
}

} // namespace

TfmZorbin2ProgressDlg::TfmZorbin2ProgressDlg(QWidget *Owner, TZorbin2 *Importer)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_importer(Importer)
{
    setObjectName(QStringLiteral("fmZorbin2ProgressDlg"));
    setWindowTitle(QStringLiteral("Importing..."));
    setModal(false);
    setFixedSize(341, 224);

    paMain = new QWidget(this);
    paMain->setObjectName(QStringLiteral("paMain"));
    auto *grid = new QGridLayout(paMain);
    grid->setContentsMargins(10, 12, 10, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    laProcessed = caption(paMain, "laProcessed", QStringLiteral("Processed"));
    laProcessedValue = value(paMain, "laProcessedValue");
    laStatus = caption(paMain, "laStatus", QStringLiteral("Status"));
    laStatusValue = value(paMain, "laStatusValue");
    laTime = caption(paMain, "laTime", QStringLiteral("Time"));
    laTimeValue = value(paMain, "laTimeValue");
    // The control keeps the name that language files key its caption by.
    laCommited = caption(paMain, "laCommited", QStringLiteral("Committed"));
    laCommitedValue = value(paMain, "laCommitedValue");
    laInserted = caption(paMain, "laInserted", QStringLiteral("Inserted"));
    laInsertedValue = value(paMain, "laInsertedValue");
    laUpdated = caption(paMain, "laUpdated", QStringLiteral("Updated"));
    laUpdatedValue = value(paMain, "laUpdatedValue");
    laDeleted = caption(paMain, "laDeleted", QStringLiteral("Deleted"));
    laDeletedValue = value(paMain, "laDeletedValue");
    laErrors = caption(paMain, "laErrors", QStringLiteral("Errors"));
    laErrorsValue = value(paMain, "laErrorsValue");
    QLabel *pairs[4][4] = {{laProcessed, laProcessedValue, laInserted, laInsertedValue},
                           {laStatus, laStatusValue, laUpdated, laUpdatedValue},
                           {laTime, laTimeValue, laDeleted, laDeletedValue},
                           {laCommited, laCommitedValue, laErrors, laErrorsValue}};
    // Each row holds a caption and its value twice over, so columns 1 and 3 are the values; these
    // two share the spare width equally.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            grid->addWidget(pairs[r][c], r, c);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(2, 60);

    laPercent = new QLabel(QStringLiteral("0%"), paMain);
    laPercent->setObjectName(QStringLiteral("laPercent"));
    laPercent->setAlignment(Qt::AlignCenter);
    grid->setRowMinimumHeight(4, 4);
    grid->addWidget(laPercent, 5, 0, 1, 4);
    prbImport = new QProgressBar(paMain);
    prbImport->setObjectName(QStringLiteral("prbImport"));
    prbImport->setTextVisible(false);
    prbImport->setFixedHeight(16);
    grid->addWidget(prbImport, 6, 0, 1, 4);
    grid->setRowStretch(7, 1);

    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setFixedSize(75, 25);
    bCancel->setAutoDefault(false);
    connect(bCancel, &QPushButton::clicked, this, [this] { buttonClick(); });
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 8);
    buttons->addStretch();
    buttons->addWidget(bCancel);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(paMain, 1);
    layout->addLayout(buttons);

    // The bar and its percentage stay hidden until a run reports how many rows it expects.
    prbImport->setRange(0, 0);
    prbImport->setValue(0);
    prbImport->setVisible(false);
    prbImport->setEnabled(false);
    laPercent->setVisible(false);
    laPercent->setEnabled(false);

    // The clock function may be copied, so it shares ownership of the timer; the timer lives as
    // long as some copy of the function does.
    auto monotonic = std::make_shared<QElapsedTimer>();
    monotonic->start();
    m_clock = [monotonic] { return monotonic->elapsed(); };

    // The clock runs from creation: preparing counts as time of the run.
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    // Must come after m_clock and Timer are set, since it reads the one and starts the other.
    startClock();
    FormShow();
}

TfmZorbin2ProgressDlg::~TfmZorbin2ProgressDlg() = default;

int TfmZorbin2ProgressDlg::ModalResult() const
{
    return FormModalResult(this);
}

void TfmZorbin2ProgressDlg::SetClock(TClock Clock)
{
    // Two clocks need not count from the same zero. A running stretch is therefore closed with the
    // old clock and a new one opened with the new clock; the time summed so far in m_runMs is
    // kept.
    const bool running = m_clockRunning;
    if (running)
        stopClock();
    m_clock = std::move(Clock);
    if (running)
        startClock();
}

bool TfmZorbin2ProgressDlg::event(QEvent *Event)
{
    // The type number alone decides the cast below, so no event of another class may be posted to
    // this window under this number.
    if (Event->type() == QEvent::Type(Zorbin2ProgressEventType)) {
        const auto *progress = static_cast<TZorbin2ProgressEvent *>(Event);
        HandleProgress(progress->Kind(), progress->Value());
        return true;
    }
    return QDialog::event(Event);
}

void TfmZorbin2ProgressDlg::showEvent(QShowEvent *Event)
{
    FormShow();
    QDialog::showEvent(Event);
}

void TfmZorbin2ProgressDlg::FormShow()
{
    showStatus();
    showCounts();
    showTime();
    showPercent();
}

void TfmZorbin2ProgressDlg::HandleProgress(int Kind, int Value)
{
    // Whatever else comes finds the rows counted so far drawn.
    if (Kind != pkRecord)
        ShowProgress();
    switch (Kind) {
    case pkState:
        setState(quint8(Value & 0xFF));
        break;
    case pkErrors:
        m_errors += Value;
        showCounts();
        step();
        break;
    case pkRecord: {
        // The row count sits above the lowest 8 bits: 1280 plus the action gives 1280 >> 8 = 5
        // rows. A value below 256 gives 0, which stands for one row.
        const int rows = std::max(1, Value >> 8);
        switch (Value & 0xFF) {
        case iaNone:
            m_other += rows;
            break;
        case iaInsert:
            m_inserted += rows;
            break;
        case iaUpdate:
            m_updated += rows;
            break;
        case iaDelete:
            m_deleted += rows;
            break;
        default:
            return;
        }
        // Deferred rows move the position in the field but leave labels and bar alone. The sum is
        // taken in 64 bits and capped at the total: at 95 of 100, a notice for 10 rows gives 100.
        // While no total is known the position stays where it is.
        if (m_deferRows) {
            if (m_position < m_total)
                m_position = int(std::min<qint64>(m_total, qint64(m_position) + rows));
            m_rowsPending = true;
            break;
        }
        showCounts();
        step(rows);
        break;
    }
    case pkCommit:
        // A running total, not an increment: everything inserted, updated and deleted so far
        // counts as committed, while failed rows and rows without an action do not.
        m_committed = m_inserted + m_updated + m_deleted;
        showCounts();
        break;
    case pkFinished:
        // From here on buttonClick closes the window instead of cancelling. The status text is
        // left alone, as it follows pkState.
        m_ended = true;
        bCancel->setText(QStringLiteral("OK"));
        // Return closes the window now (during the run it would have cancelled).
        bCancel->setDefault(true);
        bCancel->setFocus();
        setWindowTitle(QStringLiteral("Import finished"));
        stopClock();
        break;
    case pkTotal:
        // A repeated total changes nothing. A new one first pulls the position into its range (150
        // rows done of 200 become 100 when the total drops to 100), and the range is set before
        // the value because the bar ignores a value outside its range.
        if (Value != m_total) {
            m_total = Value;
            const bool known = m_total != 0;
            prbImport->setVisible(known);
            prbImport->setEnabled(known);
            laPercent->setVisible(known);
            laPercent->setEnabled(known);
            m_position = qBound(0, m_position, qMax(0, m_total));
            prbImport->setRange(0, qMax(0, m_total));
            prbImport->setValue(m_position);
            showPercent();
        }
        break;
    default:
        break;
    }
}

void TfmZorbin2ProgressDlg::setState(quint8 Value)
{
    m_state = Value;
    showStatus();
    // Resuming is left out: it continues the same run, so it just restarts the clock below.
    if (Value == zpsPreparing || Value == zpsImporting) {
        // A (new) run starts: the button cancels it.
        m_ended = false;
        bCancel->setText(QStringLiteral("Cancel"));
        bCancel->setDefault(false);
        setWindowTitle(QStringLiteral("Importing..."));
    }
    switch (Value) {
    case zpsPreparing:
    case zpsImporting:
    case zpsResumed:
        startClock();
        break;
    case zpsAborted:
    case zpsFinished:
    case zpsPaused:
        stopClock();
        break;
    default:
        break;
    }
}

void TfmZorbin2ProgressDlg::startClock()
{
    // Preparing and then importing both call this. The second call must not move m_runStart, or
    // the time spent preparing would be lost.
    if (!m_clockRunning) {
        m_clockRunning = true;
        m_runStart = m_clock();
    }
    if (!Timer->isActive())
        Timer->start();
}

void TfmZorbin2ProgressDlg::stopClock()
{
    // The time so far is taken before it stops, so the last stretch is not lost to a missed tick.
    TimerTimer();
    if (m_clockRunning) {
        // Stretches are summed in milliseconds so that pauses cost no fractions: 2600 ms before a
        // pause and 1500 ms after it make 4100 ms, shown as 4 seconds, where whole seconds per
        // stretch would give 3.
        m_runMs += m_clock() - m_runStart;
        m_clockRunning = false;
    }
    Timer->stop();
}

void TfmZorbin2ProgressDlg::TimerTimer()
{
    // Ticks cannot fire while a block of rows or a commit holds the thread, so the time is read
    // from the clock rather than counted in ticks.
    const qint64 ms = m_runMs + (m_clockRunning ? m_clock() - m_runStart : 0);
    const qint64 seconds = ms / 1000;
    // The label is rewritten when the whole second changes, so extra calls between ticks cost
    // little.
    if (seconds != m_elapsedSeconds) {
        m_elapsedSeconds = seconds;
        showTime();
    }
}

void TfmZorbin2ProgressDlg::step(int Rows)
{
    // The position stops at the total, so surplus rows cannot push the bar past its end; with a
    // total of 0 it does not move.
    if (m_position < m_total) {
        m_position = int(std::min<qint64>(m_total, qint64(m_position) + Rows));
        prbImport->setValue(m_position);
    }
    showPercent();
}

void TfmZorbin2ProgressDlg::ShowProgress()
{
    // HandleProgress calls this before every kind other than a row, so it returns at once when no
    // deferred rows wait.
    if (!m_rowsPending)
        return;
    m_rowsPending = false;
    showCounts();
    prbImport->setValue(m_position);
    showPercent();
}

void TfmZorbin2ProgressDlg::showStatus()
{
    QString text;
    // Resumed reads the same as importing; a state outside the list leaves the field blank.
    switch (m_state) {
    case zpsPreparing:
        text = QStringLiteral("Preparing...");
        break;
    case zpsImporting:
    case zpsResumed:
        text = QStringLiteral("Importing...");
        break;
    case zpsAborted:
        text = QStringLiteral("Aborted");
        break;
    case zpsFinished:
        text = QStringLiteral("Finished");
        break;
    case zpsPaused:
        text = QStringLiteral("Paused");
        break;
    default:
        break;
    }
    laStatusValue->setText(text);
}

void TfmZorbin2ProgressDlg::showCounts()
{
    // Failed rows count as processed too. The sum is 64 bits wide because the five int counters
    // together can exceed an int.
    const qint64 processed = qint64(m_inserted) + m_updated + m_deleted + m_other + m_errors;
    laProcessedValue->setText(QString::number(processed));
    laInsertedValue->setText(QString::number(m_inserted));
    laUpdatedValue->setText(QString::number(m_updated));
    laDeletedValue->setText(QString::number(m_deleted));
    laCommitedValue->setText(QString::number(m_committed));
    laErrorsValue->setText(QString::number(m_errors));
}

void TfmZorbin2ProgressDlg::showTime()
{
    laTimeValue->setText(FormatElapsedTime(m_elapsedSeconds));
}

void TfmZorbin2ProgressDlg::showPercent()
{
    // Keeps a total of 0 away from the division in roundedPercent. Rounding can show 100% early:
    // 999 of 1000 is 99.9 and reads 100%.
    if (m_position != 0 && m_total > 0)
        laPercent->setText(QStringLiteral("%1%").arg(roundedPercent(m_position, m_total)));
    else
        laPercent->setText(QStringLiteral("0%"));
}

void TfmZorbin2ProgressDlg::bCancelClick()
{
    // Without an importer the request goes nowhere.
    if (m_importer)
        m_importer->Cancel();
}

void TfmZorbin2ProgressDlg::buttonClick()
{
    if (m_ended) {
        // The result is recorded before done() emits finished, so a slot on that signal can
        // already read it through ModalResult().
        SetFormModalResult(this, mrOk);
        done(mrOk);
        return;
    }
    // A cancel request only: the window stays until the run has ended.
    SetFormModalResult(this, mrCancel);
    bCancelClick();
}

// The base method is not called, so Escape during a run does not hide the window.
void TfmZorbin2ProgressDlg::reject()
{
    // Escape is the button.
    buttonClick();
}

void TfmZorbin2ProgressDlg::closeEvent(QCloseEvent *Event)
{
    // The title bar's close is the button: a cancel request during the run, OK at its end, so the
    // wizard waiting for OK is never left waiting.
    Event->ignore();
    // With the event ignored Qt does not close the window itself; at the end of a run done() hides
    // it.
    buttonClick();
}
