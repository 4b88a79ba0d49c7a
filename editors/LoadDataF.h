#pragma once

#include "editors/ServiceExpertF.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class TBrowseEdit;
class TfrmFieldsAdd;
class TMyDatabase;

// Loads a text file into one table with LOAD DATA INFILE: the file and the statement's flags,
// the table's columns in file order, the separators, then the run with its log.
class TfmLoadData : public TfmServiceExpert
{
    Q_OBJECT
public:
    explicit TfmLoadData(QWidget *Owner = nullptr);
    ~TfmLoadData() override;

    QStackedWidget *pcWizard = nullptr;
    QWidget *tsGeneral = nullptr;
    QWidget *tsFields = nullptr;
    QWidget *tsOptions = nullptr;
    QWidget *tsOutput = nullptr;

    QLabel *laFileName = nullptr;
    TBrowseEdit *edFileName = nullptr;
    QCheckBox *chLocal = nullptr;
    QCheckBox *chLowPrior = nullptr;
    QCheckBox *chConcurrent = nullptr;
    QCheckBox *chReplace = nullptr;
    QCheckBox *chIgnore = nullptr;

    TfrmFieldsAdd *frmFields = nullptr;

    QLineEdit *edFieldsTerm = nullptr;
    QLineEdit *edFieldsEnc = nullptr;
    QLineEdit *edFieldsEsc = nullptr;
    QLineEdit *edLinesTerm = nullptr;
    QSpinBox *edIgnoreLines = nullptr;
    QCheckBox *chOptionally = nullptr;

    QLabel *paLog = nullptr;
    QPlainTextEdit *mmOutput = nullptr;

    TMyLoadDataService *LoadService() { return static_cast<TMyLoadDataService *>(Service()); }
    const QString &TableName() const { return m_tableName; }
    // A new name lists that table's columns again.
    void SetTableName(const QString &Value);
    int ServerVersion() const { return m_serverVersion; }
    // Enables the flag boxes that the server version has; a disabled box keeps its state.
    void ApplyServerVersion(int Version);

    // Connects a database that was not connected, so that its columns and version can be read.
    void SetDatabase(TMyDatabase *Value) override;
    void InitHelpContext() override;

protected:
    std::unique_ptr<TMyBaseService> CreateService() override;
    void SetupService() override;

private:
    void ExpertTreeChange();
    void FlagClick(QCheckBox *Sender);
    void UpdateFinish();

    QString m_tableName;
    int m_serverVersion = 0;
};

// Opens the wizard modally for a table of the database.
void ShowLoadDataWizard(TMyDatabase *Database, const QString &TableName);
