#pragma once

#include "plugins/seedmill/RowGenerator.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class QFrame;

// The small window that shows a generation run: state, rows generated, elapsed time and a bar,
// with the button that interrupts the run and later closes the window. At most one exists; it is
// freed when it closes.
class TfmProgressDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfmProgressDlg(QWidget *Owner);
    ~TfmProgressDlg() override;

    QFrame *paInfo = nullptr;
    QLabel *laState = nullptr;
    QLabel *laStateValue = nullptr;
    QLabel *laGenerated = nullptr;
    QLabel *laGeneratedValue = nullptr;
    QLabel *laTime = nullptr;
    QLabel *laTimeValue = nullptr;
    QLabel *laPercent = nullptr;
    QProgressBar *prGenerator = nullptr;
    QPushButton *buCancel = nullptr;
    QTimer *Timer = nullptr;

    bool IsComplete() const { return m_position == m_max; }
    bool Cancelled() const { return m_cancelled; }
    qint64 MaxValue() const { return m_max; }
    qint64 Position() const { return m_position; }
    qint64 ElapsedSeconds() const { return m_elapsed; }

    qint64 Refused() const { return m_refused; }

    void SetMaxValue(qint64 Value);
    // Count rows tried, Refused of them refused by the server: the counter shows the rows written
    // and, once there are any, the rows refused ("3 of 5 written, 2 refused").
    void SetProgress(qint64 Count, qint64 Refused = 0);
    // The run stopped and its transaction was undone: the counter says that nothing was kept.
    void RunUndone(qint64 Count, qint64 Refused);
    // Back to 0 of the maximum, "Generating...", Cancel, the clock from 0; shown and in front.
    void StartProgress();
    void Interrupt();
    void buCancelClick();
    void TimerTimer();

    // The clock as the dialog shows it: hours unpadded, then minutes and seconds.
    static QString FormatElapsed(qint64 Seconds);

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    // The bar, the counter and the percentage change on every row, but are painted at most
    // about 30 times a second; the last state is always painted.
    void paintSoon(bool Now);
    void setPainting(bool On);
    void toFront();
    void waitUntilActive();

    bool m_cancelled = false;
    qint64 m_max = 100;
    qint64 m_position = 0;
    qint64 m_refused = 0;
    qint64 m_elapsed = 0;
    QElapsedTimer m_paintClock;
    QTimer m_paintLater;
};

// The one dialog, nullptr when there is none.
TfmProgressDlg *GenerationProgressDialog();
bool GenerationProgressExists();
// Shows the dialog for a run of Count rows as a window of Owner (which stays modal-free for it):
// a dialog still open from the last run starts over and comes to the front.
void ShowGenerationProgress(QWidget *Owner, qint64 Count);
void CloseGenerationProgress();

// The run's view of the dialog. It holds the dialog by a guarded pointer: a dialog the user
// closed during the run counts as interrupted.
class TGenerationProgressLink : public IGenerationProgress
{
public:
    explicit TGenerationProgressLink(QWidget *Owner) : m_owner(Owner) {}

    void ShowGenerationProgress(int Count) override;
    bool IsComplete() const override { return m_dialog && m_dialog->IsComplete(); }
    bool Cancelled() const override { return !m_dialog || m_dialog->Cancelled(); }
    void SetProgress(int Count, int Refused) override;
    void RunUndone(int Count, int Refused) override;

private:
    QPointer<QWidget> m_owner;
    QPointer<TfmProgressDlg> m_dialog;
};
