#pragma once

#include "editors/ServiceExpertF.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QStackedWidget;
class QTimer;
class TSelectObjectsFrame;

// The table maintenance wizards (analyze, check, repair, optimize): a host and one of its
// registered databases, the tables picked, then the run with its log and result rows.
class TfmTableExpert : public TfmServiceExpert
{
    Q_OBJECT
public:
    explicit TfmTableExpert(QWidget *Owner = nullptr);
    ~TfmTableExpert() override;

    QStackedWidget *pcWizard = nullptr;
    QWidget *tsOptions = nullptr;
    QWidget *tsTables = nullptr;
    QWidget *tsOutput = nullptr;
    QWidget *paRegistered = nullptr;
    QComboBox *cbHosts = nullptr;
    QComboBox *cbDatabases = nullptr;
    TSelectObjectsFrame *frmSelectTables = nullptr;
    TOperationLogFrame *frmLog = nullptr;
    QTimer *Timer = nullptr;

    TMyTableService *TableService() { return static_cast<TMyTableService *>(Service()); }

    void SetDatabase(TMyDatabase *Value) override;
    void cbHostsChange();
    void cbDatabasesChange();
    void ExpertTreeChange();
    void TimerTimer();
    void UpdateFinish();

protected:
    std::unique_ptr<TMyBaseService> CreateService() override;
    void SetupService() override;
    // Called by each wizard's constructor once its service can be made: the window caption, the
    // third step and the Finish caption.
    void InitWizard(const QString &Caption, const QString &RunStep, const QString &FinishCaption);
};

class TfmTableAnalyze : public TfmTableExpert
{
    Q_OBJECT
public:
    explicit TfmTableAnalyze(QWidget *Owner = nullptr);
    void InitHelpContext() override;
    TMyAnalyzeService *AnalyzeService() { return static_cast<TMyAnalyzeService *>(Service()); }

protected:
    std::unique_ptr<TMyBaseService> CreateService() override;
};

class TfmTableCheck : public TfmTableExpert
{
    Q_OBJECT
public:
    explicit TfmTableCheck(QWidget *Owner = nullptr);
    void InitHelpContext() override;
    TMyCheckService *CheckService() { return static_cast<TMyCheckService *>(Service()); }

    QGroupBox *gbOptions = nullptr;
    QCheckBox *chQuick = nullptr;
    QCheckBox *chFast = nullptr;
    QCheckBox *chMedium = nullptr;
    QCheckBox *chExtended = nullptr;
    QCheckBox *chChanged = nullptr;

protected:
    std::unique_ptr<TMyBaseService> CreateService() override;
    void SetupService() override;
};

class TfmTableRepair : public TfmTableExpert
{
    Q_OBJECT
public:
    explicit TfmTableRepair(QWidget *Owner = nullptr);
    void InitHelpContext() override;
    TMyRepairService *RepairService() { return static_cast<TMyRepairService *>(Service()); }

    QCheckBox *chQuick = nullptr;
    QCheckBox *chExtended = nullptr;

protected:
    std::unique_ptr<TMyBaseService> CreateService() override;
    void SetupService() override;
};

class TfmTableOptimize : public TfmTableExpert
{
    Q_OBJECT
public:
    explicit TfmTableOptimize(QWidget *Owner = nullptr);
    void InitHelpContext() override;
    TMyOptimizeService *OptimizeService() { return static_cast<TMyOptimizeService *>(Service()); }

protected:
    std::unique_ptr<TMyBaseService> CreateService() override;
};

// Each shows its wizard modally for the database (it may be nullptr) and frees it.
void ShowAnalyzeTablesWizard(TMyDatabase *Database);
void ShowCheckTablesWizard(TMyDatabase *Database);
void ShowRepairTablesWizard(TMyDatabase *Database);
void ShowOptimizeTablesWizard(TMyDatabase *Database);
