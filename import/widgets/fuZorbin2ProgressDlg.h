#pragma once

// The window that follows a running import: rows counted by what happened to them, the state,
// the running time and a progress bar; Cancel while the run goes on, OK at its end. The import's
// event handlers post progress kinds to it and then let pending events run; that is when it
// updates and when its button reaches the importer.

#include "platform/classes/DateTime.h"

#include <QDialog>
#include <QEvent>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;
class TZorbin2;

// The event type of a posted progress kind (the place of the window message WM_USER + 1).
inline constexpr int Zorbin2ProgressEventType = QEvent::User + 1;

class TZorbin2ProgressEvent : public QEvent
{
public:
    TZorbin2ProgressEvent(int Kind, int Value)
        : QEvent(QEvent::Type(Zorbin2ProgressEventType)), m_kind(Kind), m_value(Value)
    {
    }
    int Kind() const { return m_kind; }
    int Value() const { return m_value; }

private:
    int m_kind;
    int m_value;
};

// The kinds a run posts, with the value each carries.
enum TZorbin2ProgressKind : int {
    pkState = 1,    // the new state (TZorbin2ProgressState)
    pkErrors = 2,   // the number of rows that failed
    pkRecord = 3,   // what the row did: the importer's LastAction; above the lowest 8 bits, how
                    // many rows did it when one notice stands for several (0: one)
    pkCommit = 4,   // a commit happened (value unused)
    pkFinished = 5, // the run ended (value unused)
    pkTotal = 6     // the number of rows expected, 0 when not known
};

enum TZorbin2ProgressState : int {
    zpsPreparing = 0,
    zpsImporting = 1,
    zpsAborted = 2,
    zpsFinished = 3,
    zpsPaused = 4,
    zpsResumed = 5
};

// Posts Kind and Value to Window (nothing for nullptr); the event is handled when the sender lets
// pending events run.
void PostZorbin2Progress(QObject *Window, int Kind, int Value = 0);

class TfmZorbin2ProgressDlg : public QDialog
{
    Q_OBJECT
public:
    // Owner (the wizard) is the parent window; Importer is not owned, the button calls its Cancel.
    TfmZorbin2ProgressDlg(QWidget *Owner, TZorbin2 *Importer);
    ~TfmZorbin2ProgressDlg() override;

    QWidget *paMain = nullptr;
    QLabel *laProcessed = nullptr;
    QLabel *laProcessedValue = nullptr;
    QLabel *laStatus = nullptr;
    QLabel *laStatusValue = nullptr;
    QLabel *laTime = nullptr;
    QLabel *laTimeValue = nullptr;
    QLabel *laCommited = nullptr;
    QLabel *laCommitedValue = nullptr;
    QLabel *laInserted = nullptr;
    QLabel *laInsertedValue = nullptr;
    QLabel *laUpdated = nullptr;
    QLabel *laUpdatedValue = nullptr;
    QLabel *laDeleted = nullptr;
    QLabel *laDeletedValue = nullptr;
    QLabel *laErrors = nullptr;
    QLabel *laErrorsValue = nullptr;
    QLabel *laPercent = nullptr;
    QProgressBar *prbImport = nullptr;
    QPushButton *bCancel = nullptr;
    QTimer *Timer = nullptr;

    quint8 State() const { return m_state; }
    int InsertedCount() const { return m_inserted; }
    int UpdatedCount() const { return m_updated; }
    int DeletedCount() const { return m_deleted; }
    int OtherCount() const { return m_other; }
    int ErrorCount() const { return m_errors; }
    int TotalCount() const { return m_total; }
    // In days, as a date-time counts it.
    TDateTime ElapsedTime() const { return m_elapsedSeconds / 86400.0; }
    qint64 ElapsedSeconds() const { return m_elapsedSeconds; }
    TZorbin2 *Importer() const { return m_importer; }

    // mrOk once the user has closed the window at the end of the run; the wizard waits for it
    // (the dialog's finished signal comes at the same moment).
    int ModalResult() const;

    // What a posted kind does (the event handler calls it). Kinds other than 1 to 6 are ignored.
    void HandleProgress(int Kind, int Value);
    // Shows every value.
    void FormShow();
    // While set, a row's notice only counts the row, and ShowProgress draws what the rows changed:
    // a run that lets its notices through in batches draws once a batch, not once a row.
    void SetDeferRows(bool Value) { m_deferRows = Value; }
    // Draws the counts, the bar and the percentage that rows' notices changed since the last time.
    void ShowProgress();
    // Renews the running time from the clock.
    void TimerTimer();
    // Asks the importer to stop; its run asks the user.
    void bCancelClick();

    // Milliseconds of a monotonic clock, the time is measured by (tests set their own).
    using TClock = std::function<qint64()>;
    void SetClock(TClock Clock);

protected:
    bool event(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void reject() override;

private:
    void buttonClick();
    void setState(quint8 Value);
    void startClock();
    void stopClock();
    void step(int Rows = 1);
    void showStatus();
    void showCounts();
    void showTime();
    void showPercent();

    TZorbin2 *m_importer;
    quint8 m_state = zpsPreparing;
    int m_inserted = 0;
    int m_updated = 0;
    int m_deleted = 0;
    int m_other = 0;
    int m_errors = 0;
    int m_total = 0;
    int m_committed = 0;
    int m_position = 0;
    // The button ends the window (after kind 5) instead of cancelling.
    bool m_ended = false;
    bool m_deferRows = false;
    // Rows were counted that ShowProgress has not drawn yet.
    bool m_rowsPending = false;

    TClock m_clock;
    // Time measured over the running states: what earlier stretches summed to, and when the
    // current one began.
    qint64 m_runMs = 0;
    qint64 m_runStart = 0;
    bool m_clockRunning = false;
    qint64 m_elapsedSeconds = 0;
};
