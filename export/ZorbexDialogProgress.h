#pragma once

// The small window that follows a running export: status, a counter, the elapsed time and the
// speed, and one button that first cancels the export and later closes the window. The export's
// event handlers post progress kinds to it and then let pending events run; that is when it
// updates and when its button reaches the export.

#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;
class TZorbex;

// The event type of a posted progress kind (the place of the window message WM_USER + 1).
inline constexpr int ZorbexProgressEventType = QEvent::User + 1;

class TZorbexProgressEvent : public QEvent
{
public:
    explicit TZorbexProgressEvent(int Kind, bool Sent = false)
        : QEvent(QEvent::Type(ZorbexProgressEventType)), m_kind(Kind), m_sent(Sent)
    {
    }
    int Kind() const { return m_kind; }
    // Delivered at once by SendZorbexProgress rather than posted.
    bool Sent() const { return m_sent; }

private:
    int m_kind;
    bool m_sent;
};

// Kinds: 1 preparing, 2 fetched a record, 3 skipped a record, 4 exported a record, 5 paused,
// 6 resumed, 7 aborted, 8 finished, 9 close the window. Others are ignored. A progress window
// counts what is posted to it, so that it shows the counter once for a run of pending records.
void PostZorbexProgress(QObject *Dialog, int Kind);
// The same kind delivered at once, through the application's event filters like a posted one,
// when nothing posted to the window waits (else it is posted behind that). For the kinds of
// single records, which come by the million: each post wakes the event loop up, a cost that
// outweighs writing the record; the window counts them at once and shows the counter at the next
// pass of the event loop.
void SendZorbexProgress(QObject *Dialog, int Kind);

class TZorbexDialogProgressF : public QDialog
{
    Q_OBJECT
public:
    enum TProgressStatus { psPreparing, psSkipping, psFetching, psExporting, psPaused, psResumed, psAborted, psFinished };
    Q_ENUM(TProgressStatus)

    // Owner (a form) is the parent window, so the dialog takes input while that form is modal.
    // Export is not owned; the button calls its Abort while the export runs.
    TZorbexDialogProgressF(QWidget *Owner, TZorbex *Export);
    ~TZorbexDialogProgressF() override;

    QWidget *paInfo = nullptr;
    QLabel *laStatus = nullptr;
    QLabel *laStatusValue = nullptr;
    QLabel *laExported = nullptr;
    QLabel *laExportedValue = nullptr;
    QLabel *laTime = nullptr;
    QLabel *laTimeValue = nullptr;
    QLabel *laSpeed = nullptr;
    QLabel *laSpeedValue = nullptr;
    QWidget *paButtons = nullptr;
    QPushButton *bButton = nullptr;
    QTimer *tmTimer = nullptr;
    // The run's log: hidden until ShowNotes has something to show.
    QPlainTextEdit *mmLog = nullptr;

    // Shows what the run noted (the export's Notes) in the log.
    void ShowNotes(const QStringList &Notes);

    int Exported() const { return m_exported; }
    int Fetched() const { return m_fetched; }
    int Skipped() const { return m_skipped; }
    TProgressStatus Status() const { return m_status; }
    // The export has not ended as far as the dialog knows: its button cancels.
    bool Running() const { return running(); }
    // In days, as the clock counts it.
    double Elapsed() const { return m_seconds / 86400.0; }
    qint64 ElapsedSeconds() const { return m_seconds; }

    // What a posted kind does (the event handler calls it).
    void HandleProgress(int Kind) { handleProgress(Kind, true); }
    // Cancels the running export, or ends the window with OK once it no longer runs.
    void bButtonClick();
    // One second more on the clock, and the speed.
    void tmTimerTimer();

protected:
    void customEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void reject() override;

private:
    friend void PostZorbexProgress(QObject *Dialog, int Kind);
    friend void SendZorbexProgress(QObject *Dialog, int Kind);
    // A record kind (2 to 4) counts at once; with Show false its labels wait for the last of the
    // pending kinds, as a pass of the event loop handles thousands of them together.
    void handleProgress(int Kind, bool Show);
    void showProgress();
    void setStatus(TProgressStatus Value);
    void startTimer();
    void stopClock();
    void showFinalTime();
    void showCounter(int Value);
    void showTime();
    bool running() const;

    TZorbex *m_export;
    int m_exported = 0;
    int m_fetched = 0;
    int m_skipped = 0;
    qint64 m_seconds = 0;
    // The time the run ran by the clock (pauses left out).
    QElapsedTimer m_clock;
    qint64 m_runMs = 0;
    TProgressStatus m_status = psPreparing;
    // Kinds posted through PostZorbexProgress and not handled yet.
    int m_pending = 0;
    // The labels lag behind the counters.
    bool m_stale = false;
    // A pass of the event loop will show them.
    bool m_showPosted = false;
};
