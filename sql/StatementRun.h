#pragma once

#include "platform/db/DbSession.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The box that follows a run of statements once it has lasted longer than a moment: what runs,
// for how long, and Stop (also Escape and the box's close button).
class TfmRunProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TfmRunProgress(QWidget *Owner);

    QLabel *laStatement = nullptr;
    QLabel *laTime = nullptr;
    QPushButton *buStop = nullptr;

    void SetStatement(const QString &Text);
    void SetElapsed(qint64 Ms);
    // After Stop: the box says so and offers no second Stop.
    void ShowStopping();
    std::function<void()> OnStop;

protected:
    void reject() override;
    void closeEvent(QCloseEvent *Event) override;

private:
    bool m_stopping = false;
};

// A run of statements in a window: the SQL Editor's Execute, the SQL Script window's batch. While
// it lives, the answer to each statement on the run's session is waited for off the interface's
// thread (DbStatementWaiter), so the program keeps painting; once the run has lasted longer than a
// moment a progress box (TfmRunProgress) shows it with Stop. Stop, and Escape in the window, end
// the running statement with KILL QUERY on a connection of its own (KillStatement), or let the
// run end after the statement that runs (AfterStatement); StopRequested() tells the window's loop.
// The window's own commands wait meanwhile: keys and clicks meant for it are held back, while its
// close box still reaches it (the window asks whether to stop, and CloseWindowAfterRun closes it
// once the run has ended). One run goes on at a time in the program (Current()).
class TStatementRun : public QObject, public DbStatementWaiter
{
    Q_OBJECT
public:
    enum class TStop { KillStatement, AfterStatement };
    static constexpr int kShowAfterMs = 500;

    TStatementRun(QWidget *Window, DbSession *Session, TStop Stop);
    ~TStatementRun() override;

    // The run that goes on now, in any window; nullptr when none.
    static TStatementRun *Current();
    QWidget *Window() const { return m_window; }
    TfmRunProgress *ProgressBox() const { return m_box; }

    // What the box says runs now (its first line).
    void SetStatementText(const QString &Text);
    void RequestStop();
    bool StopRequested() const { return m_stopRequested; }
    // Called by a stop (after the KILL QUERY, if any): the data view's fetch is ended so.
    std::function<void()> OnStop;
    // The window closes (through its close question again) once the run has ended.
    void CloseWindowAfterRun() { m_closeAfter = true; }
    // Between statements: the box comes when the run has lasted long enough, and what waits is
    // handled (the window's own input stays held back).
    void Breathe();

    void Wait(DbSession &Session, const std::function<bool()> &Done) override;

    // The question of a window asked to close during its run: Yes stops the run and closes the
    // window once it has ended. Either way the window stays open now.
    static void AskStopToClose(QWidget *Window);
    // Whether a new run may start: false (after saying which window runs one) while one runs.
    static bool MayStart();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ShowBox();
    void Tick();

    QPointer<QWidget> m_window;
    DbSession *m_session;
    TStop m_stop;
    QElapsedTimer m_clock;
    QPointer<TfmRunProgress> m_box;
    QTimer *m_tick = nullptr;
    QString m_text;
    bool m_stopRequested = false;
    bool m_closeAfter = false;
    bool m_cursorPushed = false;
};
