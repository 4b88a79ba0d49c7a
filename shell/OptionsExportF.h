#pragma once

#include "shell/ExpertF.h"

#include <QMetaObject>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class TBrowseEdit;
class TSelectObjectsFrame;

// The Save Settings wizard: picks the registrations and settings to save and writes them as a
// registry script. Registration keys go without their passwords.
class TfmOptionsExport : public TfmExpert
{
    Q_OBJECT
public:
    explicit TfmOptionsExport(QWidget *Owner = nullptr);
    ~TfmOptionsExport() override;

    void InitHelpContext() override;

    QStackedWidget *pcWizard = nullptr;
    QWidget *tsDestination = nullptr;
    QWidget *tsDatabases = nullptr;
    QWidget *tsStart = nullptr;

    TBrowseEdit *edFileName = nullptr;
    QGroupBox *gbSettings = nullptr;
    QCheckBox *chDBRegInfo = nullptr;
    QCheckBox *chProjects = nullptr;
    QCheckBox *chEnvOptions = nullptr;
    QCheckBox *chEditorOptions = nullptr;
    QCheckBox *chVisualOptions = nullptr;
    QCheckBox *chKeyTemplates = nullptr;
    QCheckBox *chExtTools = nullptr;
    QCheckBox *chForms = nullptr;
    QCheckBox *chMRU = nullptr;
    TSelectObjectsFrame *frmSelectDBs = nullptr;
    QLabel *laLog = nullptr;
    QPlainTextEdit *meLog = nullptr;
    QProgressBar *pbExport = nullptr;

    void ExpertTreeChange();
    void chDBRegInfoClick();
    // The file name and the other check boxes.
    void OptionChange(QObject *Sender);
    void UpdateButtons();
    void buFinishClick();

    // The pages the steps show now, in step order (the databases page only while it is asked for).
    QList<QWidget *> StepPages() const;

private:
    void log(const QString &Line);
    void logDone();
    void saveTo(QIODevice *Stream);

    QString m_databasesStep;
    QMetaObject::Connection m_saveClick;
};

// Shows the wizard modally.
void ShowOptionsExport();
