#pragma once

#include "platform/db/DbConnection.h"
#include "shell/BaseF.h"

#include <QComboBox>
#include <QStringList>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TAction;
class TActionList;
class TBrowseEdit;
class TMyDatabase;

// The dialog in which the user registers a database or views and changes a registration. It
// works on a temporary copy of the registration and copies the result back on OK. It can list the
// server's databases for the name field, test the connection, propose a unique alias from the
// database and host names, copy another registration's settings, and keeps the host history.

// How OK disconnects a connected registration before it changes it (the explorer closes the
// database's windows first); False when it stays connected (the user kept one of its windows):
// the dialog then stays open and nothing changes. Without one the database disconnects by itself.
using TDisconnectStep = std::function<bool(TMyDatabase *Database)>;

// Runs the dialog for a new registration; True when it closed with OK (Database then holds it).
bool RegisterDBDialog(TMyDatabase *Database);
// Runs it for an existing registration ("Database Registration Info").
bool DBRegistrationInfoDialog(TMyDatabase *Database, const TDisconnectStep &Disconnect = {});
bool ShowRegisterDBDialog(TMyDatabase *Database, bool InfoMode, const TDisconnectStep &Disconnect = {});

// The recently used host names, newest first. An older history file ("<program>.hst", one host
// per line, in the user's data folder) is moved into the registry and deleted first.
void LoadHostHistory(QStringList &Hosts);

// Connects Connection when it is not, and appends the first column of SHOW DATABASES to Names
// (what it read before an error stays); errors go to the caller. The caller disconnects.
void ReadServerDatabases(DbConnection &Connection, QStringList &Names);

// The hourglass while a step runs.
struct TWaitCursor {
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// A pick edit: an editable drop-down that asks to be filled each time it drops down.
class TPickEdit : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

class TfmRegisterDB : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmRegisterDB(QWidget *Owner = nullptr);
    ~TfmRegisterDB() override;

    // The mode, a temporary copy of Database (owned by the form), the controls filled from it;
    // how OK disconnects Database when it is connected.
    void Prepare(TMyDatabase *Database, bool InfoMode, const TDisconnectStep &Disconnect = {});
    // After OK (which disconnected it): makes Database a copy of the edited registration.
    void ApplyTo(TMyDatabase *Database);
    TMyDatabase *EditedDatabase() const { return m_database.get(); }
    bool InfoMode() const { return m_infoMode; }
    bool PasswordChanged() const { return m_passwordChanged; }

    void FormCreate() override;
    void InitHelpContext() override;
    void FormShow() override;
    void FormCloseQuery(bool &CanClose) override;

    void LoadFromDatabase(const TMyDatabase *Db);
    QString MakeUniqueAlias(const QString &Base) const;

    void ActionListUpdate();
    void aTestConnectExecute();
    void scbHostEnter();
    void scbHostExit();
    void cbDBNameEnter();
    void cbDBNameExit();
    void cbDBNameDropDown();
    void edPortExit();
    void edUserNameChange();
    void edPasswordChange();
    void edSSHLoginChange();
    void edSSHPasswordChange();
    void chMetaLogChange();
    void chSQLLogChange();
    void chSSHEnabledChange();
    void pmAliasesPopup();
    void DataBBeforeConnect();
    void DataBAfterDisconnect();

    QTabWidget *Pages = nullptr;
    QWidget *tsGeneral = nullptr;
    QWidget *tsDirectories = nullptr;
    QWidget *tsLogs = nullptr;
    QWidget *tsSSH = nullptr;

    TPickEdit *cbDBName = nullptr;
    QLineEdit *edAlias = nullptr;
    QComboBox *cbCharset = nullptr;
    QGroupBox *gbConnection = nullptr;
    QComboBox *cbHost = nullptr;
    QSpinBox *edPort = nullptr;
    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;
    QCheckBox *chLoginPrompt = nullptr;
    QCheckBox *chUseSSL = nullptr;
    QCheckBox *chUseCompress = nullptr;
    QCheckBox *chUseQuotes = nullptr;
    QCheckBox *chInteractive = nullptr;
    QCheckBox *chAutoConnect = nullptr;
    QCheckBox *chKeepAlive = nullptr;

    TBrowseEdit *edMetaDir = nullptr;
    TBrowseEdit *edExportDir = nullptr;
    TBrowseEdit *edImportDir = nullptr;
    TBrowseEdit *edHTMLDir = nullptr;

    QCheckBox *chMetaLog = nullptr;
    QLabel *laMetaLog = nullptr;
    TBrowseEdit *edMetaLog = nullptr;
    QCheckBox *chSQLLog = nullptr;
    QLabel *laSQLLog = nullptr;
    TBrowseEdit *edSQLLog = nullptr;

    QCheckBox *chSSHEnabled = nullptr;
    QGroupBox *gbSSH = nullptr;
    QLineEdit *edSSHHost = nullptr;
    QLineEdit *edSSHLogin = nullptr;
    QLineEdit *edSSHPassword = nullptr;
    QLineEdit *edRemoteHost = nullptr;
    QSpinBox *edRemotePort = nullptr;

    QPushButton *buRegister = nullptr;
    QPushButton *buCancel = nullptr;
    QPushButton *buTestConnect = nullptr;
    QPushButton *buCopyAlias = nullptr;
    QMenu *pmAliases = nullptr;

    TActionList *alMain = nullptr;
    TAction *aTestConnect = nullptr;

    // Lists the server's databases for the name field; DataB.Session() is its transaction.
    DbConnection DataB;

private:
    // The password the dialog uses: the edit's text once it was changed, else the stored one.
    QString chosenPassword() const;
    QString chosenSSHPassword() const;
    // Copies the connection controls into the temporary database (saving's steps 1 and 2).
    void copyConnectionTo(TMyDatabase *Db) const;
    // The registration's SSH values as the controls hold them.
    void copySSHTo(TMyDatabase *Db) const;

    std::unique_ptr<TMyDatabase> m_database;
    TMyDatabase *m_original = nullptr;
    TDisconnectStep m_disconnect;
    bool m_infoMode = false;
    bool m_passwordChanged = false;
    bool m_sshPasswordChanged = false;
    QString m_storedPassword;
    QString m_storedSSHPassword;
    QString m_oldHost;
    QString m_oldDBName;
    QStringList m_hosts;
    // A tunnel taken by DataB's BeforeConnect, given back by its AfterDisconnect.
    bool m_dataBTunnel = false;
};

// The dialog while it is shown.
extern TfmRegisterDB *fmRegisterDB;
