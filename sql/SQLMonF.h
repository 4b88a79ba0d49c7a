#pragma once

#include "shell/ChildF.h"
#include "sql/MySQLParser.h"

class DbMonitor;
class TAction;
class TActionList;
class TBar;
class TBarManager;
class TDockControl;
class TEditFrame;
struct DbMonitorEvent;

// The SQL Monitor: while it is open, every statement and session operation that the program sends
// to a server, filtered by the kinds of operation chosen in the settings (SQLMonitorOperations)
// and, with ShowTime, stamped with the date and time. It listens to the program's monitor hub
// beside the SQL log, which keeps its own subscription, so the log goes on while the window is
// open and after it closes. One window for the program (ShowSQLMonitor).
class TfmSQLMonitor : public TfmChild
{
    Q_OBJECT
public:
    explicit TfmSQLMonitor(QWidget *Owner = nullptr);
    ~TfmSQLMonitor() override;

    TEditFrame *frmEdit = nullptr;
    TBarManager *bm = nullptr;
    TDockControl *dcTop = nullptr;
    TDockControl *dcLeft = nullptr;
    TDockControl *dcRight = nullptr;
    TDockControl *dcBottom = nullptr;
    TBar *ToolBar = nullptr;
    TActionList *ActionList = nullptr;
    TAction *aClear = nullptr;
    // Opens the environment options on their SQL Monitor page; disabled until the program has
    // that dialog.
    TAction *aOptions = nullptr;
    TAction *aAlwaysOnTop = nullptr;

    // Reused to classify each monitored statement.
    TMyStatement Statement;

    // Listens to Monitor (nullptr: to none); nothing when it listens to it already.
    void HookMonitor(DbMonitor *Monitor);
    DbMonitor *Monitor() const { return m_monitor; }
    // One monitored statement: filtered, then appended as labelled lines.
    void OnMonitorEvent(const QString &Sql, const QString &Result);
    // The lines an entry adds (with its empty line), or nothing when the operations filter drops
    // it; Stamp is the date and time text used with ShowTime.
    QString FormatEntry(const QString &Sql, const QString &Result, const QString &Stamp);
    bool StayOnTop() const { return m_stayOnTop; }

    void InitHelpContext() override;
    int GetObjectTypeCode() const override;
    QString GetStorageKey() const override;
    QString GetStorageSection() const override;
    TBarManager *GetBarManager() const override { return bm; }
    void FormCreate() override;
    void FormActivate() override;
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;

private:
    void SetStayOnTop(bool Value);

    DbMonitor *m_monitor = nullptr;
    int m_subscription = 0;
    bool m_stayOnTop = false;
};

// Shows the SQL Monitor listening to Monitor: made on the first call, brought to the front (and
// restored from minimised) on later ones.
TfmSQLMonitor *ShowSQLMonitor(DbMonitor *Monitor);
// The open SQL Monitor, or nullptr.
TfmSQLMonitor *SQLMonitorWindow();
// Closes and frees the SQL Monitor when one is open (the main window does this when it closes).
void FreeSQLMonitor();
