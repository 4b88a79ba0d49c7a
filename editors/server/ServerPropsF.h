#pragma once

#include "shell/ChildF.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QMenu;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TBar;
class TBarCombo;
class TBarManager;
class TDockControl;
class TMyHost;
class TPageControl;
class TStatusBar;

// The Server Properties window: for one server of the registered databases, its variables and
// status values, its process list, its version and a running uptime clock; a process may be
// killed and either list exported or copied. The window talks to the server through a host object
// of its own, connected only while a routine reads or kills. Several may be open.
class TfmServerProps : public TfmChild
{
    Q_OBJECT
public:
    explicit TfmServerProps(QWidget *Owner = nullptr);
    ~TfmServerProps() override;

    TBarManager *bm = nullptr;
    TDockControl *dcTop = nullptr;
    TDockControl *dcBottom = nullptr;
    TBar *ToolBar = nullptr;
    TBarCombo *bcbHosts = nullptr;
    TAction *aRefresh = nullptr;
    TAction *aKillProcess = nullptr;
    TAction *aExportVars = nullptr;
    TAction *aCopyVars = nullptr;
    TAction *aExportProcs = nullptr;
    TAction *aCopyProcs = nullptr;
    TPageControl *Pages = nullptr;
    QWidget *tsVar = nullptr;
    QWidget *tsProc = nullptr;
    QTreeWidget *tlVars = nullptr;
    QTreeWidget *tlProcs = nullptr;
    QMenu *pmVar = nullptr;
    QMenu *pmProcess = nullptr;
    TStatusBar *stServer = nullptr;
    QTimer *UpTimer = nullptr;

    // Seconds, counted on by the clock from the value last read.
    qint64 Uptime = 0;
    QString ServerVersion;
    TMyHost *Host() const { return m_host.get(); }

    // ---- the window ----
    void InitHelpContext() override;
    int GetObjectTypeCode() const override;
    // Preselects the database's server with its login (the first entry without one) and reads it.
    void SetDatabase(TMyDatabase *Database) override;
    QString GetStorageKey() const override;
    QString GetStorageSection() const override;
    TBarManager *GetBarManager() const override { return bm; }
    void FormCreate() override;
    void FormClose(TCloseAction &Action) override;

    // ---- reading ----
    // The server chosen in bcbHosts: lists, version and clock; the login asked for unless the
    // window's database has this server and login. A failure returns to the first entry.
    void bcbHostsChange();
    bool ServerChosen() const;
    // Each reads its list while a server is chosen, connecting for the call when needed.
    void LoadVariables();
    void LoadProcesses();
    void RefillList(QTreeWidget *Tree, const std::function<QList<QTreeWidgetItem *>()> &Load);
    // The list of the page shown.
    void LoadShownPage();

    // ---- commands ----
    void aRefreshExecute();
    // Kills the thread of the focused process row, unasked, and reads the list again.
    void aKillProcessExecute();
    void aExportVarsExecute();
    void aExportProcsExecute();
    void aCopyVarsExecute();
    void aCopyProcsExecute();
    void UpTimerTimer();

private:
    void CreateActions();
    void CreateControls();
    void ShowUptime();
    void ExportList(QTreeWidget *List, const QString &Suffix, const char *TitleKey, const char *Title);
    // Connects Host unless it is; False after an error box. Connected tells whether this call did.
    bool ConnectHost(bool &Connected);

    std::unique_ptr<TMyHost> m_host;
};

// Hours (whole days counted in, so they may pass 23) without leading zeros, minutes and seconds
// with two digits, joined by Separator: 90061 gives 25:01:01 with ":".
QString FormatUptime(qint64 Seconds, const QString &Separator);
// The same with the time separator of the locale's short time format.
QString FormatUptime(qint64 Seconds);
// The time separator of the locale's short time format (":" when it shows none).
QString LocaleTimeSeparator();

// A new window for the database (may be nullptr), shown.
TfmServerProps *ShowServerProperties(TMyDatabase *Database);

// Installs the shell's openers of the Server Properties window and the User Manager.
void InstallServerToolOpeners();
