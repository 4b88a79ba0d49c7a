/*
 * Keeps the interface alive while a window runs statements, and lets the user stop them. A
 * TStatementRun must live from before the first statement until after the last: its constructor
 * registers it as the session's waiter and the application's event filter, and its destructor
 * takes both back. While an answer is awaited, Wait runs an event loop in which the timer brings
 * up the progress box. The box's button and Escape both end in RequestStop, which sets a flag that
 * the code running the statements must read.
 */
#include "sql/StatementRun.h"

#include "kit/SohoMessageDlg.h"
#include "platform/Exception.h"
#include "shell/BaseF.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using localized::msg;

namespace {

// Held by the first run made; one made while that lives does not replace it. The reference lets
// constructor and destructor assign it.
TStatementRun *&currentRun()
{
    static TStatementRun *run = nullptr;
    return run;
}

QString clockText(qint64 Ms)
{
    // 125000 ms gives 125 seconds, shown as 2:05. Minutes are not carried into hours, so an hour
    // reads 60:00.
    const qint64 seconds = Ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// ---- the box ----------------------------------------------------------------------------------

TfmRunProgress::TfmRunProgress(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmRunProgress"));
    // A modal box would block the window's close box, which has to stay usable during a run.
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    laStatement = new QLabel(this);
    laStatement->setObjectName(QStringLiteral("laStatement"));
    laStatement->setTextFormat(Qt::PlainText);
    laTime = new QLabel(this);
    laTime->setObjectName(QStringLiteral("laTime"));
    buStop = new QPushButton(msg("sStop", "&Stop"), this);
    buStop->setObjectName(QStringLiteral("buStop"));
    buStop->setDefault(true);
    layout->addWidget(laStatement);
    layout->addWidget(laTime);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buStop);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(buStop, &QPushButton::clicked, this, [this] {
        if (OnStop)
            OnStop();
    });
    // Wide enough for a statement's start at any font size.
    setMinimumWidth(laStatement->fontMetrics().averageCharWidth() * 50);
}

void TfmRunProgress::SetStatement(const QString &Text)
{
    // One line, cut where the box ends.
    const QString line = Text.simplified();
    laStatement->setText(laStatement->fontMetrics().elidedText(line, Qt::ElideRight,
                                                               std::max(minimumWidth(), width()) - 30));
    laStatement->setToolTip(Text.size() > 2000 ? Text.left(2000) + QStringLiteral("...") : Text);
}

void TfmRunProgress::SetElapsed(qint64 Ms)
{
    // The timer goes on ticking after a stop; without this test it would overwrite "Stopping...".
    if (m_stopping)
        return;
    laTime->setText(FormatMessage(msg("sRunningFor", "Running for %s"), {clockText(Ms)}));
}

void TfmRunProgress::ShowStopping()
{
    m_stopping = true;
    laTime->setText(msg("sStopping", "Stopping..."));
    buStop->setEnabled(false);
}

// The base version is not called, so the box stays open until the run deletes it.
void TfmRunProgress::reject()
{
    // Escape stops; the box goes with the run.
    if (OnStop && !m_stopping)
        OnStop();
}

void TfmRunProgress::closeEvent(QCloseEvent *Event)
{
    Event->ignore();
    reject();
}

// ---- the run ----------------------------------------------------------------------------------

TStatementRun::TStatementRun(QWidget *Window, DbSession *Session, TStop Stop)
    : m_window(Window), m_session(Session), m_stop(Stop)
{
    // Times the whole run, not the single statement.
    m_clock.start();
    if (!currentRun())
        currentRun() = this;
    if (m_session)
        m_session->SetStatementWaiter(this);
    qApp->installEventFilter(this);
    m_tick = new QTimer(this);
    m_tick->setInterval(200);
    connect(m_tick, &QTimer::timeout, this, [this] { Tick(); });
    m_tick->start();
}

TStatementRun::~TStatementRun()
{
    qApp->removeEventFilter(this);
    // Another waiter may have been set since; only this run's own entry is cleared.
    if (m_session && m_session->StatementWaiter() == this)
        m_session->SetStatementWaiter(nullptr);
    if (m_cursorPushed)
        QApplication::restoreOverrideCursor();
    // The box is a child of the window's top-level widget and may have gone with it; the pointer
    // is then null and nothing is deleted.
    delete m_box.data();
    if (currentRun() == this)
        currentRun() = nullptr;
    if (m_closeAfter && m_window) {
        const QPointer<QWidget> window = m_window;
        // After the window's run has unwound: its close question runs again, with no run now.
        QTimer::singleShot(0, window, [window] {
            if (!window)
                return;
            auto *form = qobject_cast<TBaseForm *>(window.data());
            QWidget *frame = form ? form->Frame() : window.data();
            frame->close();
        });
    }
}

TStatementRun *TStatementRun::Current()
{
    return currentRun();
}

// The constructor does not refuse a second run, so callers have to ask here first.
bool TStatementRun::MayStart()
{
    TStatementRun *run = Current();
    if (!run)
        return true;
    const QString where = run->Window() ? run->Window()->windowTitle() : QString();
    ShowInfoBox(FormatMessage(msg("sRunGoesOn", "A statement is running in %s. Wait for it to end, or stop it there."), {where}));
    return false;
}

void TStatementRun::AskStopToClose(QWidget *Window)
{
    TStatementRun *run = Current();
    if (!run || run->Window() != Window)
        return;
    if (ConfirmYesNo(FormatMessage(msg("sStopRunToClose", "A statement is running in %s.\n\nStop it, and close the "
                                                          "window once it has ended?"),
                                   {Window->windowTitle()}))) {
        run->CloseWindowAfterRun();
        run->RequestStop();
    }
}

void TStatementRun::SetStatementText(const QString &Text)
{
    // Kept even without a box, as ShowBox fills in the latest text when the box comes.
    m_text = Text;
    if (m_box)
        m_box->SetStatement(Text);
}

void TStatementRun::RequestStop()
{
    // Escape and the button can both ask, and more than once; only the first request acts.
    if (m_stopRequested)
        return;
    m_stopRequested = true;
    if (m_box)
        m_box->ShowStopping();
    // Between statements there is nothing to kill, and the flag alone does the work.
    if (m_stop == TStop::KillStatement && m_session && m_session->Running()) {
        try {
            m_session->KillRunningStatement();
        } catch (const Exception &e) {
            // The flag stays set when the kill fails, so the stop still counts for whoever reads
            // StopRequested.
            ShowErrorBox(e.Message());
        }
    }
    if (OnStop)
        OnStop();
}

void TStatementRun::ShowBox()
{
    if (m_box || !m_window)
        return;
    m_box = new TfmRunProgress(m_window->window());
    m_box->setWindowTitle(m_window->windowTitle());
    m_box->OnStop = [this] { RequestStop(); };
    m_box->SetStatement(m_text);
    m_box->SetElapsed(m_clock.elapsed());
    // Escape in the window may have asked for the stop before the box came up.
    if (m_stopRequested)
        m_box->ShowStopping();
    m_box->adjustSize();
    const QPoint centre = m_window->mapToGlobal(m_window->rect().center());
    m_box->move(centre - QPoint(m_box->width() / 2, m_box->height() / 2));
    m_box->show();
    m_box->raise();
    m_box->activateWindow();
    // The Stop button is there to be clicked: the pointer is no hour-glass over it.
    if (QApplication::overrideCursor()) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        // Tells the destructor to take back this one cursor, leaving the caller's own in place.
        m_cursorPushed = true;
    }
}

void TStatementRun::Tick()
{
    // With a tick each 200 ms and a limit of 500, the timer alone brings the box at about 600 ms;
    // Wait and Breathe may do so sooner.
    if (!m_box && m_clock.elapsed() >= kShowAfterMs)
        ShowBox();
    if (m_box)
        m_box->SetElapsed(m_clock.elapsed());
}

void TStatementRun::Breathe()
{
    // Ticked by hand, since the timer cannot fire while no event loop runs.
    Tick();
    QCoreApplication::processEvents();
}

void TStatementRun::Wait(DbSession &, const std::function<bool()> &Done)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (Done())
            loop.quit();
    });
    poll.start();
    Tick();
    // An answer that is already there skips the loop; otherwise Done is asked every 10 ms. A stop
    // request does not end the wait by itself: the statement still has to come back.
    if (!Done())
        loop.exec();
}

bool TStatementRun::eventFilter(QObject *Watched, QEvent *Event)
{
    if (!m_window)
        return false;
    // The progress box is a window of its own, for which isAncestorOf answers false although it is
    // a child, so its button stays usable.
    auto *w = qobject_cast<QWidget *>(Watched);
    // The window's own controls; its frame (the close box) and other windows are left alone.
    if (!w || !(w == m_window || m_window->isAncestorOf(w)))
        return false;
    switch (Event->type()) {
    // An accepted override makes Qt deliver the key as a plain KeyPress, where Escape is still
    // recognised.
    case QEvent::ShortcutOverride:
        // Taken here so that no shortcut of the window runs meanwhile.
        Event->accept();
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape)
            RequestStop();
        return true;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    // Painting, timers and closing go through, which keeps the window alive to the eye.
    default:
        return false;
    }
}
