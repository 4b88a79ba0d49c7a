#pragma once

#include "shell/ExpertF.h"

#include <QElapsedTimer>
#include <QStringList>
#include <memory>

class QBuffer;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class DbConnection;
class DbScript;
class DbSession;
class TAction;
class TActionList;
class TMyDatabase;
class TPickEdit;
class TRadioGroup;
class TSelectObjectsFrame;
class TTransferEngine;

// The Transfer Database wizard: copies the definitions and rows of a connected source database
// into a registered database or into one on a server typed in (optionally created there first).
// The extractor's script runs on the destination piece by piece as the extractor moves on (see
// TTransferEngine); the operation log on the last page records each step.
//
// The destination always runs on a session of its own, closed after the transfer: the script
// changes session settings that a failed run would leave behind. A destination that is the source
// itself (same server, same database) is refused before anything is sent.
class TfmTransferDB : public TfmExpert
{
    Q_OBJECT
public:
    explicit TfmTransferDB(QWidget *Owner = nullptr);
    ~TfmTransferDB() override;

    void InitHelpContext() override;
    void FormCreate() override;
    void FormCloseQuery(bool &CanClose) override;

    // The chosen source (not owned).
    TMyDatabase *SourceDatabase = nullptr;

    QStackedWidget *pcWizard = nullptr;
    QWidget *tsDatabases = nullptr;
    QWidget *tsMetaObjects = nullptr;
    QWidget *tsDataObjects = nullptr;
    QWidget *tsOptions = nullptr;

    QComboBox *cbSourceDB = nullptr;
    QCheckBox *chTransferObjects = nullptr;
    QCheckBox *chTransferData = nullptr;
    TRadioGroup *rgDestination = nullptr;
    QWidget *paRegistered = nullptr;
    QComboBox *cbRegHosts = nullptr;
    QComboBox *cbRegDBs = nullptr;
    QWidget *paNonRegistered = nullptr;
    QComboBox *cbNonRegHosts = nullptr;
    QSpinBox *edPort = nullptr;
    QLineEdit *edLogin = nullptr;
    QLineEdit *edPassword = nullptr;
    TPickEdit *cbNonRegDBs = nullptr;
    QCheckBox *chCreateNew = nullptr;

    QCheckBox *chSelAll = nullptr;
    QWidget *paObjects = nullptr;
    QComboBox *cbObjects = nullptr;
    TSelectObjectsFrame *fmSelectExtractObjects = nullptr;
    TSelectObjectsFrame *fmSelectDataTables = nullptr;

    QCheckBox *chDropObjects = nullptr;
    QCheckBox *chDisableForeignChecks = nullptr;
    QSpinBox *edRecsInBlock = nullptr;
    QCheckBox *chCommit = nullptr;
    QPlainTextEdit *mmOutput = nullptr;

    QLabel *laAction = nullptr;
    QLabel *laObjectName = nullptr;
    QLabel *laRecCounter = nullptr;

    TActionList *ActionList = nullptr;
    TAction *aTransfer = nullptr;

    // The connection of a destination typed in, its session and the script runner.
    DbConnection &NewDatabase() { return *m_newDatabase; }
    DbSession &NewTransact() { return *m_newTransact; }
    DbScript &bsScript();
    QBuffer &ScriptBuffer();

    void cbSourceDBChange();
    void cbRegHostsChange();
    void cbRegDBsChange();
    void rgDestinationClick();
    // Fills cbNonRegDBs with the typed server's databases (opening its list does).
    void cbNonRegDBsDropDown();
    void TransferTypeClick(QCheckBox *Sender);
    void UpdateSteps();
    void ExpertTreeChange();
    void PrepareActivePage();
    void UpdateNext();
    void aTransferUpdate();
    void aTransferExecute();

    // The registered destination chosen, nullptr for none.
    TMyDatabase *RegisteredDestination() const;
    bool Running() const { return m_running; }
    // After a transfer that ran to its end the wizard only closes: Transfer, Back and Next are off
    // and the Cancel button reads Close.
    bool IsFinished() const { return m_finished; }

private:
    void buildPages();
    void buildLeftPanel();
    void listObjects();
    void clearProgress();
    // The typed destination kept for the next time (the password is never kept).
    void loadTypedDestination();
    void saveTypedDestination();
    void showStatus(int Stage, const QString &ObjectName, qint64 RecordNumber);
    bool stopRequested() const;
    // Connects the destination on a session of its own; the registered database is connected
    // first when it is not (m_connectedDestination remembers so).
    DbSession *openDestination();
    // Whether every table whose data is picked has a table on the destination: one there (Existing)
    // or one the run creates; else asks whether to transfer those tables too (false: not started).
    bool dataTablesHaveTables(const QStringList &Existing);
    void closeDestination();
    // CREATE DATABASE on the typed host with the source's character set and collation.
    void createNewDatabase(const QString &Name);
    void offerCloseOnly();

    std::unique_ptr<DbConnection> m_newDatabase;
    std::unique_ptr<DbSession> m_newTransact;
    std::unique_ptr<TTransferEngine> m_engine;
    // The session of a registered destination during a transfer.
    std::unique_ptr<DbSession> m_destinationSession;
    TMyDatabase *m_connectedDestination = nullptr;
    QStringList m_hosts;
    bool m_running = false;
    bool m_finished = false;
    bool m_stopRequested = false;
    bool m_typedHostConnected = false;
    // The database this run created on a typed host (a failure says that it stays); empty else.
    QString m_createdDatabase;
    QElapsedTimer m_pump;
};

// Shows the wizard modally and frees it.
void ShowTransferDatabaseWizard();
