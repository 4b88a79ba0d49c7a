#pragma once

#include "platform/report/BandReport.h"
#include "shell/DlgForm.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QDialog;
class QFileDialog;
class QLabel;
class QPushButton;
class QsciScintilla;
class TdmReportTool;

// The report designer: a report layout (the band report's INI text) edited as text, with Open,
// Save, Save As and a preview of the layout as it stands. Saving goes through OnSaveReport, which
// chooses the file.
class TfmReportDesigner : public TfmDialog
{
    Q_OBJECT
public:
    explicit TfmReportDesigner(TdmReportTool *Module, QWidget *Owner = nullptr);

    QsciScintilla *edLayout = nullptr;
    QPushButton *buOpen = nullptr;
    QPushButton *buSave = nullptr;
    QPushButton *buSaveAs = nullptr;
    QPushButton *buPreview = nullptr;
    QPushButton *buClose = nullptr;
    // Opens the help page that describes what a layout is made of.
    QLabel *laLayoutHelp = nullptr;

    // The file the layout was last opened from or saved to; empty for a new layout.
    const QString &ReportName() const { return m_reportName; }
    void SetLayoutText(const QString &Text, const QString &ReportName);
    QString LayoutText() const;
    bool Modified() const;

    void buOpenClick();
    // False when the save was cancelled.
    bool Save(bool SaveAs);
    void buPreviewClick();
    void FormCloseQuery(bool &CanClose) override;

protected:
    void InitHelpContext() override;

private:
    void UpdateCaption();

    TdmReportTool *m_module;
    QString m_reportName;
};

// The report designer's host: the report, the designer, the file dialogs and what it remembers of
// the file the report was saved to. Lives while ShowReportDesigner runs.
class TdmReportTool : public QObject
{
    Q_OBJECT
public:
    explicit TdmReportTool(QObject *Owner = nullptr);
    ~TdmReportTool() override;

    TBandReport frRep{QStringLiteral("frRep")};
    std::unique_ptr<QFileDialog> dlgOpen;
    std::unique_ptr<QFileDialog> dlgSave;
    QPointer<TfmReportDesigner> frDesigner;
    // Runs a file dialog: True when it was accepted (exec by default; tests answer it).
    std::function<bool(QDialog *Dialog)> RunDialog;

    // The file the report was saved to, and whether it was saved in this session.
    const QString &FileName() const { return m_fileName; }
    bool SavedOnce() const { return m_savedOnce; }

    // The designer asks to save Text: to the remembered file when the report was saved once and
    // SaveAs is off, else to a file the save dialog asks for. ReportName becomes the remembered
    // name. False when the dialog was cancelled; a file that cannot be written raises.
    bool frDesignerSaveReport(const QString &Text, QString &ReportName, bool SaveAs);
    // The open dialog: the chosen file, or empty.
    QString ChooseReportFile(QWidget *Parent);

    // Empties the report and opens the designer on it, modally.
    void DesignReport();

private:
    bool RunFileDialog(QFileDialog *Dialog, QWidget *Parent, QString &Chosen);

    QString m_fileName;
    bool m_savedOnce = false;
};

// The main window's report designer command: a report tool for one designer session.
void ShowReportDesigner();
