#pragma once

#include "editors/ServiceExpertF.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbSession.h"

#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TBrowseEdit;
class TPickEdit;

// The Restore Tables wizard: the tables of a backup folder (RESTORE TABLE) read back into a
// registered database, or into a database on a server reached with typed settings (created first
// when its name was typed rather than picked from the server's list). Servers from 5.5 on no
// longer have the statement: a registered destination connected to one shows it on the first page
// and keeps Finish off; any other destination finds out in the run's log.
class TfmRestoreDB : public TfmServiceExpert
{
    Q_OBJECT
public:
    explicit TfmRestoreDB(QWidget *Owner = nullptr);
    ~TfmRestoreDB() override;

    void InitHelpContext() override;

    enum TRestoreInto { riRegistered = 0, riNonRegistered = 1 };

    QStackedWidget *pcWizard = nullptr;
    QWidget *tsRestorePath = nullptr;
    QWidget *tsRestoreTables = nullptr;
    QWidget *tsOutput = nullptr;
    TBrowseEdit *edPath = nullptr;
    QGroupBox *rgRestoreInto = nullptr;
    QRadioButton *rbRegistered = nullptr;
    QRadioButton *rbNonRegistered = nullptr;
    QWidget *paRegistered = nullptr;
    QComboBox *cbRegHosts = nullptr;
    QComboBox *cbRegDBs = nullptr;
    QWidget *paNonRegistered = nullptr;
    QComboBox *cbNonRegHosts = nullptr;
    QSpinBox *edPort = nullptr;
    QLineEdit *edLogin = nullptr;
    QLineEdit *edPassword = nullptr;
    TPickEdit *cbNonRegDBs = nullptr;
    QLabel *laNotSupported = nullptr;
    TFilesDualListFrame *frmTableFiles = nullptr;
    TOperationLogFrame *frmLog = nullptr;

    // The typed destination's connection and the session the service runs on there.
    DbConnection NewDatabase;
    DbSession NewTransact;

    TMyRestoreService *RestoreService() { return static_cast<TMyRestoreService *>(Service()); }

    int RestoreInto() const;
    void SetRestoreInto(int Item);

    void SetDatabase(TMyDatabase *Value) override;
    void edPathChange();
    void cbRegHostsChange();
    void cbRegDBsChange();
    void rgRestoreIntoClick();
    // Fills the non-registered database list with the typed server's databases.
    void cbNonRegDBsDropDown();
    void ExpertTreeChange();
    void UpdateFinish();
    // The non-registered database text was typed, not picked from the server's list.
    bool NonRegDatabaseTyped() const;

protected:
    std::unique_ptr<TMyBaseService> CreateService() override;
    void SetupService() override;

private:
    void fillHostHistory();

    QStringList m_hosts;
    // The text of the list entry last picked in cbNonRegDBs (empty after typing).
    QString m_pickedDatabase;
    bool m_runFailed = false;
};

// Shows the wizard modally for the database (it may be nullptr) and frees it.
void ShowRestoreWizard(TMyDatabase *Database);
