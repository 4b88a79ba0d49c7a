#pragma once

#include "editors/ServiceExpertF.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QStackedWidget;
class QTimer;
class TBrowseEdit;
class TSelectObjectsFrame;

// The Backup Tables wizard: chosen tables of a registered database written by the server into a
// folder on its own machine (BACKUP TABLE). Servers from 5.5 on no longer have the statement: while
// the chosen database is connected to one, the first page says so and Finish stays off.
class TfmBackupDB : public TfmServiceExpert
{
    Q_OBJECT
public:
    explicit TfmBackupDB(QWidget *Owner = nullptr);
    ~TfmBackupDB() override;

    void InitHelpContext() override;

    QStackedWidget *Pages = nullptr;
    QWidget *tsBackupPath = nullptr;
    QWidget *tsBackupTables = nullptr;
    QWidget *tsOutput = nullptr;
    QComboBox *cbDatabases = nullptr;
    TBrowseEdit *edPath = nullptr;
    QLabel *laNotSupported = nullptr;
    QCheckBox *chSelAll = nullptr;
    TSelectObjectsFrame *frmSelectTables = nullptr;
    TOperationLogFrame *frmLog = nullptr;
    QTimer *Timer = nullptr;

    TMyBackupService *BackupService() { return static_cast<TMyBackupService *>(Service()); }

    void SetDatabase(TMyDatabase *Value) override;
    void cbDatabasesChange();
    void ExpertTreeChange();
    void TimerTimer();
    void UpdateFinish();

protected:
    std::unique_ptr<TMyBaseService> CreateService() override;
    void SetupService() override;
};

// Shows the wizard modally for the database (it may be nullptr) and frees it.
void ShowBackupWizard(TMyDatabase *Database);
