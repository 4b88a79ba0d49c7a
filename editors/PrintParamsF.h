#pragma once

#include "shell/DlgForm.h"

class QCheckBox;
class QPushButton;
class TMyDatabase;

// "Printing options": which sections of an object's metadata report print, and Print, Preview or
// Design with them. The dialog stays open after each, so the user can print several times.
class TfmPrintParams : public TfmDialog
{
    Q_OBJECT
public:
    TfmPrintParams(const QString &ObjectName, TMyDatabase *Database, int Kind, QWidget *Owner = nullptr);

    QCheckBox *cbFields = nullptr;
    QCheckBox *cbDescription = nullptr;
    QCheckBox *cbIndices = nullptr;
    QCheckBox *cbDDL = nullptr;
    QPushButton *buPrint = nullptr;
    QPushButton *buPreview = nullptr;
    QPushButton *buDesign = nullptr;
    QPushButton *buCancel = nullptr;

    // The print section flags of the boxes.
    quint8 Flags() const;
    void buPrintClick();
    void buPreviewClick();
    void buDesignClick();

private:
    QString m_objectName;
    TMyDatabase *m_database;
    int m_kind;
};

// The dialog for a table of Database, modal.
void ShowPrintParams(const QString &ObjectName, TMyDatabase *Database);
