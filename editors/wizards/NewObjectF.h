#pragma once

#include "shell/ChildF.h"

class QComboBox;
class QLabel;
class QListWidget;
class QTabWidget;
class TBar;
class TBarButton;
class TBarManager;
class TDockControl;
class TOkCancelFrame;

// The New Object dialog: what to create in which connected database (a table or a function), or
// which existing one to copy under which name. It creates nothing itself. A child window's kind,
// but always a modal dialog of its own, never a window inside the main window.
class TfmNewObject : public TfmChild
{
    Q_OBJECT
public:
    explicit TfmNewObject(QWidget *Owner = nullptr);

    void InitHelpContext() override;
    void ApplyEnvironmentStyle() override;
    int GetObjectTypeCode() const override;
    void SetDatabase(TMyDatabase *Database) override;
    TBarManager *GetBarManager() const override { return bm; }
    void FormCreate() override;
    void FormShow() override;

    // The result: -1 none, 1 a table, 2 a function; the page used; for a copy its source and name.
    int ObjectType = -1;
    bool Duplicate = false;
    QString SourceName;
    QString NewName;
    TMyDatabase *ResultDatabase = nullptr;

    QComboBox *cbDatabases = nullptr;
    QTabWidget *Pages = nullptr;
    QWidget *tsNew = nullptr;
    QWidget *tsExisting = nullptr;
    QListWidget *lvNew = nullptr;
    TBarManager *bm = nullptr;
    TDockControl *dcLeft = nullptr;
    TBar *ObjectsBar = nullptr;
    TBarButton *bbTables = nullptr;
    TBarButton *bbUDFs = nullptr;
    QLabel *laObjType = nullptr;
    QListWidget *lvDupl = nullptr;
    TOkCancelFrame *frmOkCancel = nullptr;

    void cbDatabasesChange();
    // Lists the database's tables (read again from the server) or its loaded functions, by the
    // pressed button of the objects bar.
    void RefillExistingObjects();
    void OkCancelFrame1OKClick();
};

// Shows the dialog; Duplicate chooses the page shown first and comes back as the page used. True
// when the dialog was confirmed and a database is chosen; ObjectType is -1 unless confirmed.
bool ShowNewObjectDialog(int &ObjectType, bool &Duplicate, QString &SourceName, QString &NewName,
                         TMyDatabase *&Database);
