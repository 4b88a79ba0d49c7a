/*
 * Carries progress kinds from an export to a small dialog that counts records and shows status,
 * time and speed. A kind arrives either queued through the event loop or delivered on the spot;
 * both ways end in customEvent, which hands it to handleProgress. Record kinds raise a counter at
 * once but may leave the labels stale until the last pending kind, a posted show event, the next
 * timer tick or a kind of another sort refreshes them. Time is kept twice: timer ticks drive the
 * running display, and an elapsed clock that stops during pauses gives the final figures. The
 * button, Escape and the window's close all take one path, which aborts a running export or else
 * closes the dialog.
 */
#include "export/ZorbexDialogProgress.h"

#include "export/Zorbex.h"
#include "platform/classes/ElapsedTime.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

void PostZorbexProgress(QObject *Dialog, int Kind)
{
    if (!Dialog)
        return;
    // Counted before posting, so that customEvent can tell from m_pending whether more kinds wait
    // behind the one it handles. Receivers of another class get the event without a count.
    if (auto *progress = qobject_cast<TZorbexDialogProgressF *>(Dialog))
        ++progress->m_pending;
    // The event must come from the heap: postEvent takes ownership and the queue deletes it after
    // delivery.
    QCoreApplication::postEvent(Dialog, new TZorbexProgressEvent(Kind));
}

void SendZorbexProgress(QObject *Dialog, int Kind)
{
    if (!Dialog)
        return;
    // Behind kinds still waiting, in order.
    if (auto *progress = qobject_cast<TZorbexDialogProgressF *>(Dialog); !progress || progress->m_pending > 0) {
        // With one kind still queued, a record sent now is queued too and m_pending becomes 2;
        // delivering it directly would let it overtake the first. A receiver that is not this
        // dialog has no count to consult, so its kinds are posted as well.
        PostZorbexProgress(Dialog, Kind);
        return;
    }
    // The stack is enough here, because sendEvent returns after the event is handled and does not
    // take ownership.
    TZorbexProgressEvent event(Kind, true);
    QCoreApplication::sendEvent(Dialog, &event);
}

namespace {
// Shows the counters of the records delivered at once.
const QEvent::Type ShowProgressEventType = QEvent::Type(QEvent::registerEventType());
} // namespace

namespace {

// A framed cell wide enough for Chars digits in the label's font.
QLabel *cell(QWidget *Parent, const char *Name, const QString &Text, int Chars)
{
    auto *label = new QLabel(Text, Parent);
    label->setObjectName(QLatin1String(Name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    const QFontMetrics metrics(label->font());
    label->setMinimumWidth(metrics.horizontalAdvance(QString(Chars, QLatin1Char('0'))));
    label->setMinimumHeight(metrics.height() + 6);
    return label;
}

} // namespace

TZorbexDialogProgressF::TZorbexDialogProgressF(QWidget *Owner, TZorbex *Export)
    // A dialog frame without the close box: the button is the only way out while the export runs.
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_export(Export)
{
    setObjectName(QStringLiteral("ZorbexDialogProgressF"));
    setWindowTitle(QStringLiteral("Exporting..."));

    paInfo = new QWidget(this);
    paInfo->setObjectName(QStringLiteral("paInfo"));
    auto *grid = new QGridLayout(paInfo);
    grid->setContentsMargins(4, 6, 4, 2);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    laStatus = cell(paInfo, "laStatus", QStringLiteral("Status"), 24);
    laStatusValue = cell(paInfo, "laStatusValue", QString(), 16);
    laExported = cell(paInfo, "laExported", QStringLiteral("Exported"), 24);
    laExportedValue = cell(paInfo, "laExportedValue", QStringLiteral("0"), 16);
    laTime = cell(paInfo, "laTime", QStringLiteral("Time"), 24);
    laTimeValue = cell(paInfo, "laTimeValue", QString(), 16);
    laSpeed = cell(paInfo, "laSpeed", QStringLiteral("Speed"), 24);
    laSpeedValue = cell(paInfo, "laSpeedValue", QString(), 16);
    QLabel *rows[4][2] = {{laStatus, laStatusValue}, {laExported, laExportedValue}, {laTime, laTimeValue}, {laSpeed, laSpeedValue}};
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(rows[r][0], r, 0);
        grid->addWidget(rows[r][1], r, 1);
    }

    paButtons = new QWidget(this);
    paButtons->setObjectName(QStringLiteral("paButtons"));
    auto *buttons = new QHBoxLayout(paButtons);
    buttons->setContentsMargins(0, 2, 0, 6);
    bButton = new QPushButton(QStringLiteral("Cancel"), paButtons);
    bButton->setObjectName(QStringLiteral("bButton"));
    bButton->setMinimumWidth(bButton->fontMetrics().horizontalAdvance(QStringLiteral("Cancel")) * 2);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Return would then
    // press this one during the run. setStatus decides when it becomes the default.
    bButton->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(bButton);
    buttons->addStretch();
    connect(bButton, &QPushButton::clicked, this, [this] { bButtonClick(); });

    // What the run has to say (a character no font could draw ...); shown when there is any.
    mmLog = new QPlainTextEdit(this);
    mmLog->setObjectName(QStringLiteral("mmLog"));
    mmLog->setReadOnly(true);
    mmLog->setVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(paInfo);
    layout->addWidget(mmLog);
    layout->addWidget(paButtons);
    // Sized from its fonts: the layout's size, fixed.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    tmTimer = new QTimer(this);
    tmTimer->setObjectName(QStringLiteral("tmTimer"));
    // Must stay one second: tmTimerTimer adds 1 to m_seconds per tick.
    tmTimer->setInterval(1000);
    connect(tmTimer, &QTimer::timeout, this, [this] { tmTimerTimer(); });

    // Comes after the widgets are built, since setStatus writes to the button and the labels
    // without checking them.
    setStatus(psPreparing);
    showTime();
    laSpeedValue->setText(QStringLiteral("0 rows/sec"));
}

TZorbexDialogProgressF::~TZorbexDialogProgressF() = default;

void TZorbexDialogProgressF::showEvent(QShowEvent *Event)
{
    setWindowTitle(QStringLiteral("Exporting..."));
    laStatus->setText(QStringLiteral("Status"));
    laTime->setText(QStringLiteral("Time"));
    laSpeed->setText(QStringLiteral("Speed"));
    QDialog::showEvent(Event);
}

void TZorbexDialogProgressF::customEvent(QEvent *Event)
{
    if (Event->type() == QEvent::Type(ZorbexProgressEventType)) {
        const auto *progress = static_cast<TZorbexProgressEvent *>(Event);
        // Sent kinds count without touching the labels. The first one that leaves them stale posts
        // a show event, and m_showPosted keeps later ones from posting more until that event is
        // handled, so a thousand records sent in one pass cost one refresh.
        if (progress->Sent()) {
            handleProgress(progress->Kind(), false);
            if (m_stale && !m_showPosted) {
                m_showPosted = true;
                QCoreApplication::postEvent(this, new QEvent(ShowProgressEventType));
            }
            return;
        }
        // A kind posted some other way than PostZorbexProgress finds nothing pending: it shows.
        m_pending = std::max(0, m_pending - 1);
        // With three record kinds queued, m_pending goes 2, 1, 0 and the labels are written on the
        // third.
        handleProgress(progress->Kind(), m_pending == 0);
        return;
    }
    if (Event->type() == ShowProgressEventType) {
        m_showPosted = false;
        showProgress();
        return;
    }
    QDialog::customEvent(Event);
}

// Applies one kind to the counters, clock and status. Kinds that stop the run call stopClock
// before showFinalTime, which relies on the last stretch being in m_runMs already.
void TZorbexDialogProgressF::handleProgress(int Kind, bool Show)
{
    // Records counted before another kind show first.
    if (Kind < 2 || Kind > 4)
        showProgress();
    switch (Kind) {
    case 1:
        startTimer();
        setStatus(psPreparing);
        break;
    case 2:
    case 3:
    case 4:
        startTimer();
        if (Kind == 2) {
            // Set directly instead of through setStatus, which would rewrite labels for every
            // record; showProgress calls setStatus later with this value.
            m_status = psFetching;
            ++m_fetched;
        } else if (Kind == 3) {
            m_status = psSkipping;
            ++m_skipped;
        } else {
            m_status = psExporting;
            ++m_exported;
        }
        m_stale = true;
        if (Show)
            showProgress();
        break;
    case 5:
        stopClock();
        setStatus(psPaused);
        break;
    case 6:
        startTimer();
        setStatus(psResumed);
        break;
    case 7:
        stopClock();
        setStatus(psAborted);
        showFinalTime();
        break;
    case 8:
        stopClock();
        setStatus(psFinished);
        showFinalTime();
        break;
    case 9:
        stopClock();
        // Ends the dialog through done, because the overridden reject would act as a button click.
        done(QDialog::Rejected);
        break;
    default:
        break;
    }
}

// Brings the labels up to the counters, if they lag. While m_stale is set, m_status is fetching,
// skipping or exporting, because other kinds refresh the labels before they change the status; the
// last branch below therefore means exporting.
void TZorbexDialogProgressF::showProgress()
{
    if (!m_stale)
        return;
    m_stale = false;
    setStatus(m_status);
    showCounter(m_status == psFetching ? m_fetched : m_status == psSkipping ? m_skipped : m_exported);
}

void TZorbexDialogProgressF::setStatus(TProgressStatus Value)
{
    m_status = Value;
    // Once the run has ended the button is OK, which Return presses; while it runs Return does
    // nothing (an abort is asked for by the button or Escape).
    bButton->setDefault(Value == psFinished || Value == psAborted);
    switch (Value) {
    case psPreparing:
        laStatusValue->setText(QStringLiteral("Preparing..."));
        bButton->setText(QStringLiteral("Cancel"));
        break;
    case psSkipping:
        laStatusValue->setText(QStringLiteral("Skipping..."));
        // One cell serves all three counters, so its caption changes with the kind of record being
        // counted.
        laExported->setText(QStringLiteral("Skipped"));
        break;
    case psFetching:
        laStatusValue->setText(QStringLiteral("Fetching..."));
        laExported->setText(QStringLiteral("Fetched"));
        break;
    case psExporting:
        laStatusValue->setText(QStringLiteral("Exporting..."));
        laExported->setText(QStringLiteral("Exported"));
        break;
    case psPaused:
        laStatusValue->setText(QStringLiteral("Pause"));
        break;
    case psResumed:
        laStatusValue->setText(QStringLiteral("Exporting..."));
        bButton->setText(QStringLiteral("Cancel"));
        break;
    case psAborted:
        laStatusValue->setText(QStringLiteral("Aborted"));
        bButton->setText(QStringLiteral("OK"));
        break;
    case psFinished:
        laStatusValue->setText(QStringLiteral("Finished"));
        bButton->setText(QStringLiteral("OK"));
        break;
    }
}

// Called for every record, so it must leave a running timer alone: start() on an active QTimer
// begins its interval anew, and records arriving faster than once a second would keep it from ever
// ticking.
void TZorbexDialogProgressF::startTimer()
{
    if (!tmTimer->isActive())
        tmTimer->start();
    if (!m_clock.isValid())
        m_clock.start();
}

// Banks the current stretch in m_runMs: 1500 ms before a pause and 700 ms after it give 2200.
// Invalidating the clock makes a second call, as when kind 9 follows 8, add nothing.
void TZorbexDialogProgressF::stopClock()
{
    tmTimer->stop();
    if (m_clock.isValid()) {
        m_runMs += m_clock.elapsed();
        m_clock.invalidate();
    }
}

void TZorbexDialogProgressF::showFinalTime()
{
    // The whole run by the clock, to a tenth of a second: a run shorter than the timer's second
    // still shows its time and speed.
    const qint64 ms = std::max(m_runMs, m_seconds * 1000);
    laTimeValue->setText(FormatElapsedTime(ms / 1000) + QStringLiteral(".%1").arg((ms % 1000) / 100));
    // Widened before adding, so the sum of the three int counters cannot overflow.
    const qint64 rows = qint64(m_exported) + m_fetched + m_skipped;
    laSpeedValue->setText(QStringLiteral("%1 rows/sec").arg(ms > 0 ? rows * 1000 / ms : rows));
}

void TZorbexDialogProgressF::ShowNotes(const QStringList &Notes)
{
    if (Notes.isEmpty())
        return;
    mmLog->setPlainText(Notes.join(QLatin1Char('\n')));
    mmLog->setMinimumSize(mmLog->fontMetrics().averageCharWidth() * 60, mmLog->fontMetrics().lineSpacing() * 6);
    mmLog->setVisible(true);
}

void TZorbexDialogProgressF::showCounter(int Value)
{
    laExportedValue->setText(QString::number(Value));
}

void TZorbexDialogProgressF::showTime()
{
    laTimeValue->setText(FormatElapsedTime(m_seconds));
}

// The speed is the average since the start, not that of the last second: 2500 rows after 4 ticks
// show 625. Ticks stop during a pause, so paused time does not lower it.
void TZorbexDialogProgressF::tmTimerTimer()
{
    showProgress();
    ++m_seconds;
    showTime();
    const qint64 rows = qint64(m_exported) + m_fetched + m_skipped;
    const qint64 speed = m_seconds > 0 ? rows / m_seconds : 0;
    laSpeedValue->setText(QStringLiteral("%1 rows/sec").arg(speed));
}

bool TZorbexDialogProgressF::running() const
{
    // Skipping records is part of the run too: the button cancels it, not closes the window.
    return m_status == psPreparing || m_status == psSkipping || m_status == psFetching || m_status == psExporting
           || m_status == psResumed;
}

// While the export runs this asks it to abort and leaves the dialog open with its status
// unchanged; the labels and the button's text change when a later kind arrives. Without an export
// the click does nothing during the run.
void TZorbexDialogProgressF::bButtonClick()
{
    if (running()) {
        if (m_export)
            m_export->Abort();
        return;
    }
    done(QDialog::Accepted);
}

void TZorbexDialogProgressF::reject()
{
    // Escape is the button: it cancels a running export and leaves the window to its end.
    bButtonClick();
}

void TZorbexDialogProgressF::closeEvent(QCloseEvent *Event)
{
    // The window manager's close acts as the button.
    Event->ignore();
    bButtonClick();
}
