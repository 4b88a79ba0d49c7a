#pragma once

#include "shell/ExpertF.h"

#include <QElapsedTimer>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class TAction;
class TActionList;
class TBrowseEdit;
class TMyDatabase;
class TMemIniFile;
class TMyMetaData;
class TSelectObjectsFrame;

// The Extract Metadata wizard: writes the definitions of a connected database's tables and
// functions and the rows of chosen tables as an SQL script, into a file or into a private temporary
// file that the SQL Script window then shows. Its choices can be kept in template files ("*.emt").
//
// A run keeps the window alive by processing events between rows (at most every 20 ms); Cancel
// and the close box then only ask the run to stop, which it does at its next row or object.
class TfmExtractMeta : public TfmExpert
{
    Q_OBJECT
public:
    explicit TfmExtractMeta(QWidget *Owner = nullptr);
    ~TfmExtractMeta() override;

    void InitHelpContext() override;
    void FormCreate() override;
    void FormCloseQuery(bool &CanClose) override;

    // The database chosen in the box (not owned).
    TMyDatabase *Database = nullptr;

    QStackedWidget *pcWizard = nullptr;
    QWidget *tsExtractType = nullptr;
    QWidget *tsMetaObjects = nullptr;
    QWidget *tsDataObjects = nullptr;
    QWidget *tsExtractOptions = nullptr;

    QComboBox *cbDatabases = nullptr;
    QCheckBox *chExtractMeta = nullptr;
    QCheckBox *chExtractData = nullptr;
    QGroupBox *rgScript = nullptr;
    QRadioButton *rbAutoLoad = nullptr;
    QRadioButton *rbSaveToFile = nullptr;
    QLabel *laFileName = nullptr;
    TBrowseEdit *edFileName = nullptr;

    QCheckBox *chSelAll = nullptr;
    QWidget *paObjects = nullptr;
    QComboBox *cbObjects = nullptr;
    TSelectObjectsFrame *fmSelectExtractObjects = nullptr;
    TSelectObjectsFrame *fmSelectDataTables = nullptr;

    QCheckBox *chAddCreate = nullptr;
    QCheckBox *chUseDropDB = nullptr;
    QCheckBox *chUseDropObjects = nullptr;
    QCheckBox *chDisableForeignChecks = nullptr;
    QSpinBox *edRecsInBlock = nullptr;
    QCheckBox *chInsertCommit = nullptr;
    QCheckBox *chDataAfterDef = nullptr;
    QCheckBox *chLoadToEditor = nullptr;

    QPushButton *buLoadTemplate = nullptr;
    QPushButton *buSaveTemplate = nullptr;
    QWidget *paProgress = nullptr;
    QLabel *laExtracting = nullptr;
    QLabel *laObjectName = nullptr;
    QLabel *laRecCounter = nullptr;

    QTimer *Timer = nullptr;
    TActionList *ActionList = nullptr;
    TAction *aSelectObject = nullptr;
    TAction *aExtract = nullptr;
    TAction *aLoadTemplate = nullptr;
    TAction *aSaveTemplate = nullptr;

    // The item of the script options: 0 load into the SQL Script window, 1 save to a file.
    int ScriptOption() const;
    void SetScriptOption(int Item);

    void cbDatabasesChange();
    void TimerTimer();
    void UpdateSteps();
    void ExpertTreeChange();
    void PrepareActivePage();
    void rgScriptChange();
    // Keeps one of the two extract kinds on.
    void ExtractTypeClick(QCheckBox *Sender);
    void aExtractUpdate();
    void aExtractExecute();
    void SaveTemplate(const QString &FileName);
    void LoadTemplate(const QString &FileName);

    // The extractor's progress: before each object, and before each row.
    void ExtractMetadataProgress(const QString &ObjectName, bool &Abort);
    void ExtractDataProgress(const QString &TableName, qint64 RecordNumber, bool &Abort);

    // The file the last run writes or wrote (for the Script window a private temporary file, removed
    // when the run ends).
    const QString &ScriptFile() const { return m_scriptFile; }

private:
    void buildPages();
    void buildLeftPanel();
    void clearProgress();
    // Lists the tables on the data page, every one picked at the first listing.
    void listDataTables();
    // With Extract Data on and no table picked for it, says so: False when the run does not go on.
    bool confirmDataTables();
    void pumpEvents(bool Force);
    bool stopRequested() const;
    // The extraction itself; False when it did not get to the end message (an error or a refused
    // replacement).
    bool extract();
    void loadPicks(TSelectObjectsFrame *Frame, int Kind, const QString &Section, const QString &Prefix,
                   const TMemIniFile &Ini);

    bool m_running = false;
    bool m_stopRequested = false;
    QElapsedTimer m_pump;
    QString m_scriptFile;
};

// Shows the wizard modally for the current database and frees it.
void ShowExtractMetadataWizard();
