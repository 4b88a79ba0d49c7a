#pragma once

// The database designer window: one diagram of a registered database's tables and their foreign
// keys, filled from the database or from the window's list of tables, saved as a diagram file,
// printed, exported as a picture, and the place where gestures on the diagram become schema
// changes (which the table dialogs and the schema model make; this window only picks and refreshes).

#include "editors/TableEditorOpeners.h"
#include "platform/classes/Graphics.h"
#include "shell/DBDependF.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class DbSession;
class QColorDialog;
class QDialog;
class QFileDialog;
class QIODevice;
class QLabel;
class QMenu;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TBarContainerItem;
class TBarButton;
class TBarCombo;
class TBarPopupMenu;
class TMyTable;
class TStatusBar;
class TvQDFloatObject;
class TvQDLink;
class TvQDList;
class TvQDListPlotObject;
class TvQDMySQLSchema;
class TvQDPlotObject;
class TvQDTable;
class TvQDWorkArea;

class TfmVisualDD : public TfmDBDepend
{
    Q_OBJECT
public:
    explicit TfmVisualDD(QWidget *Owner = nullptr);
    ~TfmVisualDD() override;

    // ---- state ----
    bool Modified = false;
    QString FileName;
    QString ProgressText;
    qint32 ProgressTotal = 0;
    qint32 ProgressDone = 0;
    TvQDWorkArea *WorkArea = nullptr;

    // ---- components ----
    QWidget *paLists = nullptr;
    QWidget *paTables = nullptr;
    QLabel *laTables = nullptr;
    QTreeWidget *tlTables = nullptr;
    QSplitter *spRight = nullptr;
    QWidget *spBottom = nullptr;
    QTreeWidget *tlErrors = nullptr;
    TStatusBar *StatusBar = nullptr;
    QFileDialog *dlgSave = nullptr;
    QFileDialog *dlgOpen = nullptr;
    QColorDialog *dlgColor = nullptr;
    // What dlgSave is saving: 0 a diagram, 1 a picture.
    int dlgSaveTag = 0;
    QMenu *pmEdit = nullptr;
    QMenu *pmErrors = nullptr;
    QMenu *pmObjectList = nullptr;
    // The window's own session on the database's connection, in auto-commit.
    std::unique_ptr<DbSession> Tr;

    // Runs one of the window's dialogs (exec() unless a test answers it) and tells whether it was
    // confirmed; a file dialog's choice is its first selected file and its selected name filter.
    std::function<bool(QDialog *Dialog)> RunDialog;

    // ---- bars ----
    TBar *AlignPalette = nullptr;
    TBar *Errors = nullptr;
    TBarContainerItem *bccErrors = nullptr;
    TBarButton *bbNew = nullptr, *bbLoad = nullptr, *bbSave = nullptr, *bbSaveAs = nullptr;
    TBarButton *bbSaveAsImage = nullptr, *bbTables = nullptr, *bbErrors = nullptr;
    TBarButton *bbSelectMode = nullptr, *bbZoomIn = nullptr, *bbZoomOut = nullptr;
    TBarButton *bbPrintSetup = nullptr, *bbPrint = nullptr, *bbArrange = nullptr, *bbReverseEngineer = nullptr;
    TBarButton *bbDisplayMode = nullptr, *bbEditActions = nullptr, *bbSetDefLinkColor = nullptr;
    TBarButton *bbCreateLink = nullptr, *bbExtract = nullptr, *bbDefSzie = nullptr;
    TBarButton *bbCaptions = nullptr, *bbShortMode = nullptr, *bbFullMode = nullptr, *bbTuneSizes = nullptr;
    TBarButton *bbSetAutoSize = nullptr, *bbClearAutoSize = nullptr, *bbShowGrid = nullptr;
    TBarButton *bbEditObject = nullptr, *bbCloseObjects = nullptr, *bbDropObjects = nullptr;
    TBarButton *bbCreateTable = nullptr, *bbSelectAll = nullptr;
    TBarButton *bbProcs = nullptr, *bbViews = nullptr;
    QList<TBarButton *> AlignButtons;
    TBarPopupMenu *pmSave = nullptr;
    TBarPopupMenu *pmDisplayMode = nullptr;
    TBarPopupMenu *pmEditActions = nullptr;
    TBarCombo *bcbZoom = nullptr;

    // ---- actions ----
    TAction *aNewDiagram = nullptr, *aOpenDiagram = nullptr, *aSaveDiagram = nullptr, *aSaveAs = nullptr;
    TAction *aPrintSetup = nullptr, *aArrangeObjects = nullptr, *aReverseEngineer = nullptr;
    TAction *aCloseObjects = nullptr, *aCreateTable = nullptr, *aEditObject = nullptr, *aDropObjects = nullptr;
    TAction *aCreateLink = nullptr, *aCaptionsOnly = nullptr, *aShortMode = nullptr, *aFullMode = nullptr;
    TAction *aTypeMode = nullptr, *aDomainMode = nullptr, *aTuneSizes = nullptr, *aSelectAll = nullptr;
    TAction *aSetAutoSize = nullptr, *aClearAutoSize = nullptr, *aExtract = nullptr, *aSaveAsImage = nullptr;

    // Copies the designer settings into the work area; the options dialog calls it on every open
    // designer window.
    void ApplyOptions();

    // ---- overrides ----
    void InitHelpContext() override;
    int GetObjectTypeCode() const override;
    QString GetStorageKey() const override;
    QString GetStorageSection() const override;
    QString GetBarsStorageKey() const override;
    void LoadWindowState() override;
    void SaveWindowState() override;
    void UpdateCaption() override;
    int GetPluginObjectKind() const override;
    void ShowSQLHelp() override;
    void CompileObject() override;
    void PrintObject() override;
    void SetDatabase(TMyDatabase *Database) override;
    void FormCreate() override;
    void FormClose(TCloseAction &Action) override;
    // A table changed elsewhere (the table editor, its dialogs, the explorer): its box shows it as
    // it now is, and the list of tables follows new and dropped tables.
    void ObjectChanged(const QString &Name, int TypeCode, int ChangeKind) override;

    // ---- steps (public for the shell and tests) ----
    // Open transaction of Tr: Commit, Rollback or Cancel (EAbort).
    void CheckTransaction();
    void RefreshTableList();
    // Asks to save a modified diagram (Cancel: EAbort), then names the diagram NewName.
    void SetDiagramFile(const QString &NewName);
    void NewDiagram();
    void OpenDiagram();
    // Replaces the diagram with the file Name; the window takes the name only when it loaded.
    void LoadDiagramFromFile(const QString &Name);
    void SaveDiagram();
    void SaveDiagramAs();
    // Writes the diagram to FileName through a temporary file: a failed save keeps the old file.
    void SaveDiagramToFile();
    // The smallest free "Diagram<n>.twd" in Folder.
    static QString FreeDiagramName(const QString &Folder);
    void dlgSaveTypeChange(int FilterIndex);
    void ReverseEngineer();
    void ArrangeObjects();
    // Adds the tables of the list's selected nodes (the focused one alone when fewer than two are
    // selected); the last new box goes to the window point (X, Y) unless either is 0.
    void AddListTables(int X, int Y);
    void SetDisplayModeOfSelection(int Mode);
    void ApplyZoomText();
    void SaveAsImage();
    void Extract();
    void SetDefaultLinkColor();
    void ShowErrorsBar(bool Show);
    void AddError(const QString &Text);
    // The enabled states of the actions (what every idle update does).
    void UpdateActions();

    // ---- schema changes from the diagram ----
    void WorkAreaCreateTable(QObject *Sender, QString &ObjName, bool &Created);
    void WorkAreaConstraint(QObject *Sender, QString &LinkName, TvQDTable *PkTable, TvQDTable *FkTable,
                            QString &PkFields, QString &FkFields, bool &Created);
    void WorkAreaDropObject(QObject *Sender, TvQDFloatObject *Obj, bool &Allowed);
    void WorkAreaDropObjectList(QObject *Sender, const QList<TvQDPlotObject *> &List, bool &Allowed);
    void WorkAreaEditObject(QObject *Sender, TvQDFloatObject *Obj);
    void WorkAreaAddItem(QObject *Sender, TvQDListPlotObject *Obj, TvQDList *List, bool &NeedRefresh);
    void WorkAreaEditItem(QObject *Sender, TvQDListPlotObject *Obj, TvQDList *List, bool &NeedRefresh);
    void WorkAreaDropItem(QObject *Sender, TvQDListPlotObject *Obj, TvQDList *List, bool &NeedRefresh);
    // The table exists, its status read afresh says InnoDB and the server has foreign keys.
    bool IsInnoDBTable(const QString &TableName);

private:
    void BuildComponents();
    void BuildActions();
    void BuildBars();
    void BindWorkArea();
    void PlaceBottomSplitter();
    void SetProgressMode(bool Start, QIODevice *Stream);
    void RepaintStatus();
    bool RunFileDialog(QFileDialog *Dialog, QString &Chosen);
    // Selected column names of a box's field list, in row order.
    static QStringList SelectedColumns(TvQDTable *Box);
    void NotifyTablesDropped();
    // AddTable for a name of the list.
    TvQDTable *AddListedTable(const QString &Name);

    std::unique_ptr<TvQDMySQLSchema> m_schema;
    QWidget *m_progress = nullptr;
    bool m_progressMode = false;
};

// Makes the designer the shell's "Visual Database Designer" tool window and hands it the
// options dialog's changes.
void InstallVisualDD();
