#pragma once

#include "shell/DBDependF.h"

#include <QDialog>
#include <QPointer>
#include <QTime>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class THTMLReport;
class TmyHTMLReport;

// The progress window of an HTML report run: status, the object being written, a gauge for the
// current section and one for the whole run, the elapsed time, and a button that asks to abort
// while the run lasts and closes the window afterwards. The run tells it what happens by
// Notify (codes 1 to 12; others are ignored).
class TfmHTMLReportProgress : public QDialog
{
    Q_OBJECT
public:
    TfmHTMLReportProgress(QWidget *Owner, THTMLReport *Report);

    QLabel *laStatus = nullptr;
    QLabel *laStatusValue = nullptr;
    QLabel *laObject = nullptr;
    QLabel *laObjectType = nullptr;
    QProgressBar *gdObjectType = nullptr;
    QLabel *laTotal = nullptr;
    QProgressBar *gdTotal = nullptr;
    QLabel *laTime = nullptr;
    QLabel *laTimeValue = nullptr;
    QPushButton *bAbort = nullptr;
    QTimer *Timer = nullptr;

    // 1 start (shows the window), 2 preparing, 3 section size, 4 section name, 5 total, 6
    // generating, 7 an object, 8 pause, 9 continue, 10 aborted, 11 generated, 12 close.
    void Notify(int Code, const QVariant &Value = QVariant());
    // The elapsed time shown.
    QTime Elapsed() const { return m_elapsed; }
    // While the run lasts the button (and the close box) asks the report to abort.
    bool Running() const { return m_running; }

signals:
    // After each notification was shown.
    void Notified(int Code, const QVariant &Value);

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void TimerTick();
    void bAbortClick();

    THTMLReport *m_report;
    QTime m_elapsed{0, 0};
    QString m_savedStatus;
    bool m_running = false;
};

// The HTML report of the window's database: where it is written, the charset its pages name,
// which kinds of objects it holds, and whether the main page opens when it is done.
class TfmHTMLReport : public TfmDBDepend
{
    Q_OBJECT
public:
    explicit TfmHTMLReport(QWidget *Owner = nullptr);
    ~TfmHTMLReport() override;

    QTabWidget *pcMain = nullptr;
    QWidget *tsGeneral = nullptr;
    QLabel *laPath = nullptr;
    QLineEdit *edPath = nullptr;
    QToolButton *buBrowse = nullptr;
    QLabel *laCharset = nullptr;
    QComboBox *cbCharSet = nullptr;
    QCheckBox *chShowReport = nullptr;
    QGroupBox *gbReportedObjects = nullptr;
    QCheckBox *chReportTables = nullptr;
    QCheckBox *chReportFunctions = nullptr;
    TAction *actGenerate = nullptr;
    TBarButton *bbRun = nullptr;

    const QString &Path() const { return m_path; }
    void SetPath(const QString &Value);
    const QString &PageCharset() const { return m_pageCharset; }
    void SetPageCharset(const QString &Value);
    bool ShowReport() const { return m_showReport; }
    void SetShowReport(bool Value);
    bool ReportTables() const { return m_reportTables; }
    void SetReportTables(bool Value);
    bool ReportFunctions() const { return m_reportFunctions; }
    void SetReportFunctions(bool Value);
    // The progress window while a run lasts, else nullptr.
    TfmHTMLReportProgress *Progress() const { return m_progress; }

    // The folder a report of the window's database goes to by default: the database's HTML
    // folder when it names one, else "HTMLReport" in the user's data folder; then the database's
    // alias as one folder name that stays inside it.
    QString DefaultPath() const;

    // ---- the window ----
    void InitHelpContext() override;
    int GetObjectTypeCode() const override;
    QString GetStorageKey() const override;
    QString GetStorageSection() const override;
    QString GetBarsStorageKey() const override;
    void UpdateCaption() override;
    int GetPluginObjectKind() const override;
    void ShowSQLHelp() override;
    void CompileObject() override;
    void PrintObject() override;
    void SetDatabase(TMyDatabase *Database) override;
    void FormCreate() override;
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;

    void actGenerateUpdate();
    // Writes the report, showing its progress; returns when the progress window has closed.
    void actGenerateExecute();
    void buBrowseClick();

private:
    void CreateControls();
    // The report's notifications, shown at once.
    void Notify(int Code, const QVariant &Value = QVariant());
    void AbortQuery(bool &Continue);

    QString m_path;
    QString m_pageCharset;
    bool m_showReport = false;
    bool m_reportTables = false;
    bool m_reportFunctions = false;
    QPointer<TfmHTMLReportProgress> m_progress;
};
