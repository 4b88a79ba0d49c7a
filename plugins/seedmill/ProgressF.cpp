#include "plugins/seedmill/ProgressF.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <limits>

namespace {

TfmProgressDlg *gDialog = nullptr;
bool gDialogExists = false;

// Painting the moving parts more often than this shows nothing new to the eye.
constexpr int kPaintIntervalMs = 33;

// How long a run waits for its box to become the active window before it starts anyway.
constexpr int kActivationWaitMs = 1000;

const QString kGenerating = QStringLiteral("Generating...");

// A caption or value cell framed by a bevel.
QLabel *cell(QWidget *Parent, const QString &Name, const QString &Text)
{
    auto *label = new QLabel(Text, Parent);
    label->setObjectName(Name);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMargin(2);
    return label;
}

} // namespace

TfmProgressDlg::TfmProgressDlg(QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("fmProgressDlg"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kGenerating);
    setFixedSize(302, 150);

    paInfo = new QFrame(this);
    paInfo->setObjectName(QStringLiteral("paInfo"));
    paInfo->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *grid = new QGridLayout(paInfo);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(3);
    laState = cell(paInfo, QStringLiteral("laState"), QStringLiteral("Status"));
    laStateValue = cell(paInfo, QStringLiteral("laStateValue"), QString());
    laGenerated = cell(paInfo, QStringLiteral("laGenerated"), QStringLiteral("Generated"));
    laGeneratedValue = cell(paInfo, QStringLiteral("laGeneratedValue"), QString());
    laTime = cell(paInfo, QStringLiteral("laTime"), QStringLiteral("Time"));
    laTimeValue = cell(paInfo, QStringLiteral("laTimeValue"), QString());
    grid->addWidget(laState, 0, 0);
    grid->addWidget(laStateValue, 0, 1);
    grid->addWidget(laGenerated, 1, 0);
    grid->addWidget(laGeneratedValue, 1, 1);
    grid->addWidget(laTime, 2, 0);
    grid->addWidget(laTimeValue, 2, 1);
    grid->setColumnStretch(1, 1);
    laPercent = new QLabel(QStringLiteral("0%"), paInfo);
    laPercent->setObjectName(QStringLiteral("laPercent"));
    laPercent->setAlignment(Qt::AlignCenter);
    grid->addWidget(laPercent, 3, 0, 1, 2);
    prGenerator = new QProgressBar(paInfo);
    prGenerator->setObjectName(QStringLiteral("prGenerator"));
    prGenerator->setRange(0, 100);
    prGenerator->setValue(0);
    prGenerator->setTextVisible(false);
    prGenerator->setFixedHeight(14);
    grid->addWidget(prGenerator, 4, 0, 1, 2);

    buCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buCancel->setObjectName(QStringLiteral("buCancel"));
    buCancel->setDefault(true);
    connect(buCancel, &QPushButton::clicked, this, &TfmProgressDlg::buCancelClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buCancel);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addWidget(paInfo, 1);
    layout->addLayout(buttons);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, &TfmProgressDlg::TimerTimer);
    m_paintLater.setSingleShot(true);
    m_paintLater.setInterval(kPaintIntervalMs);
    connect(&m_paintLater, &QTimer::timeout, this, [this] { paintSoon(true); });

    if (const QScreen *screen = Owner ? Owner->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    gDialog = this;
    gDialogExists = true;
}

TfmProgressDlg::~TfmProgressDlg()
{
    if (gDialog == this) {
        gDialog = nullptr;
        gDialogExists = false;
    }
}

QString TfmProgressDlg::FormatElapsed(qint64 Seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(Seconds / 3600)
        .arg(Seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(Seconds % 60, 2, 10, QLatin1Char('0'));
}

void TfmProgressDlg::SetMaxValue(qint64 Value)
{
    m_max = Value;
    prGenerator->setMaximum(int(std::clamp<qint64>(Value, 0, std::numeric_limits<int>::max())));
}

void TfmProgressDlg::SetProgress(qint64 Count, qint64 Refused)
{
    m_position = Count;
    const bool complete = IsComplete();
    const bool newlyRefused = Refused > m_refused;
    m_refused = Refused;
    paintSoon(complete || newlyRefused);
    prGenerator->setValue(int(std::clamp<qint64>(Count, 0, prGenerator->maximum())));
    laGeneratedValue->setText(Refused > 0 ? QStringLiteral("%1 of %2 written, %3 refused").arg(Count - Refused).arg(m_max).arg(Refused)
                                          : QString::number(Count));
    // In 64 bits: Count * 100 leaves 32 bits from 21,474,837 rows on.
    const qint64 percent = m_max > 0 ? Count * 100 / m_max : 0;
    laPercent->setText(QString::number(percent) + QStringLiteral(" %"));
    if (complete) {
        setWindowTitle(QStringLiteral("Generated!"));
        laStateValue->setText(Refused > 0 ? QStringLiteral("Done, rows refused") : QStringLiteral("Done"));
        buCancel->setText(QStringLiteral("Close"));
        Timer->stop();
    }
    // The question about a refused row took the front: the counts come back over the plugin's
    // window.
    if (newlyRefused)
        toFront();
}

void TfmProgressDlg::RunUndone(qint64 Count, qint64 Refused)
{
    m_position = Count;
    m_refused = Refused;
    paintSoon(true);
    prGenerator->setValue(int(std::clamp<qint64>(Count, 0, prGenerator->maximum())));
    laPercent->setText(QString::number(m_max > 0 ? Count * 100 / m_max : 0) + QStringLiteral(" %"));
    laGeneratedValue->setText(QStringLiteral("0 of %1 kept: %2 undone, %3 refused").arg(m_max).arg(Count - Refused).arg(Refused));
    setWindowTitle(QStringLiteral("Stopped"));
    laStateValue->setText(QStringLiteral("Stopped, nothing kept"));
    buCancel->setText(QStringLiteral("Close"));
    // The button closes the window now, as after an interruption.
    m_cancelled = true;
    Timer->stop();
    toFront();
}

void TfmProgressDlg::toFront()
{
    raise();
    activateWindow();
}

void TfmProgressDlg::waitUntilActive()
{
    // The window system maps and activates a shown window a moment later, and the run sends its
    // first row at once: a question about that row would take the plugin's window, still the
    // active one, as its parent and open over it, with this box left below the plugin's window.
    // Once this box is the active window, the questions stand on it and it stays above the
    // plugin's window. A window system that never activates it costs one short wait.
    if (isActiveWindow())
        return;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, &loop, [this, &loop] {
        if (isActiveWindow())
            loop.quit();
    });
    limit.start(kActivationWaitMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void TfmProgressDlg::StartProgress()
{
    m_cancelled = false;
    m_position = 0;
    m_paintLater.stop();
    setPainting(true);
    m_paintClock.invalidate();
    prGenerator->setValue(0);
    laGeneratedValue->setText(QStringLiteral("0"));
    laPercent->setText(QStringLiteral("0%"));
    m_refused = 0;
    setWindowTitle(kGenerating);
    laStateValue->setText(kGenerating);
    show();
    toFront();
    waitUntilActive();
    buCancel->setText(QStringLiteral("Cancel"));
    m_elapsed = 0;
    laTimeValue->setText(FormatElapsed(0));
    Timer->start();
}

void TfmProgressDlg::Interrupt()
{
    paintSoon(true);
    setWindowTitle(QStringLiteral("Generated!"));
    laStateValue->setText(QStringLiteral("Interrupted!"));
    buCancel->setText(QStringLiteral("Close"));
    m_cancelled = true;
    Timer->stop();
}

void TfmProgressDlg::buCancelClick()
{
    if (IsComplete() || m_cancelled)
        close();
    else
        Interrupt();
}

void TfmProgressDlg::TimerTimer()
{
    ++m_elapsed;
    laTimeValue->setText(FormatElapsed(m_elapsed));
}

void TfmProgressDlg::keyPressEvent(QKeyEvent *Event)
{
    // Escape acts as the button does: it interrupts a run and closes a finished one.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        buCancelClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TfmProgressDlg::closeEvent(QCloseEvent *Event)
{
    // Closed from the title bar or by the button alike. It is freed only once the run has
    // returned to the event loop, so a run still reading it must see it interrupted now.
    if (!IsComplete())
        m_cancelled = true;
    Timer->stop();
    Event->accept();
}

void TfmProgressDlg::paintSoon(bool Now)
{
    if (Now || !m_paintClock.isValid() || m_paintClock.elapsed() >= kPaintIntervalMs) {
        m_paintLater.stop();
        setPainting(true);
        m_paintClock.start();
        return;
    }
    setPainting(false);
    if (!m_paintLater.isActive())
        m_paintLater.start();
}

void TfmProgressDlg::setPainting(bool On)
{
    for (QWidget *part : {static_cast<QWidget *>(prGenerator), static_cast<QWidget *>(laGeneratedValue),
                          static_cast<QWidget *>(laPercent)})
        if (part->updatesEnabled() != On)
            part->setUpdatesEnabled(On);
}

// ---- the module's dialog ----

TfmProgressDlg *GenerationProgressDialog()
{
    return gDialog;
}

bool GenerationProgressExists()
{
    return gDialogExists;
}

void ShowGenerationProgress(QWidget *Owner, qint64 Count)
{
    // A dialog left open by the last run starts over: the new run must find it at 0 of Count,
    // neither complete nor interrupted.
    TfmProgressDlg *dialog = gDialogExists ? gDialog : new TfmProgressDlg(Owner);
    dialog->SetMaxValue(Count);
    dialog->StartProgress();
}

void CloseGenerationProgress()
{
    if (gDialogExists && gDialog)
        gDialog->close();
}

// ---- the run's link ----

void TGenerationProgressLink::ShowGenerationProgress(int Count)
{
    ::ShowGenerationProgress(m_owner, Count);
    m_dialog = GenerationProgressDialog();
}

void TGenerationProgressLink::SetProgress(int Count, int Refused)
{
    if (m_dialog)
        m_dialog->SetProgress(Count, Refused);
}

void TGenerationProgressLink::RunUndone(int Count, int Refused)
{
    if (m_dialog)
        m_dialog->RunUndone(Count, Refused);
}
