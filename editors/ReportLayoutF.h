#pragma once

#include "shell/DlgForm.h"

class QPlainTextEdit;
class QPushButton;
class TdmFastRep;

// The layout of a metadata report opened as text: Save writes the file, Preview shows the report
// with the text as it stands (saved or not).
class TfmReportLayout : public TfmDialog
{
    Q_OBJECT
public:
    TfmReportLayout(TdmFastRep *Module, int Kind, const QString &FileName, QWidget *Owner = nullptr);

    QPlainTextEdit *edLayout = nullptr;
    QPushButton *buSave = nullptr;
    QPushButton *buPreview = nullptr;
    QPushButton *buClose = nullptr;

    const QString &FileName() const { return m_fileName; }
    void buSaveClick();
    void buPreviewClick();

private:
    TdmFastRep *m_module;
    int m_kind;
    QString m_fileName;
};
