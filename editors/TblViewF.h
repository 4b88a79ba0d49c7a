#pragma once

#include "shell/ChildWithExplorerF.h"

class QMenu;
class QPlainTextEdit;
class TPageControl;
class TStatusBar;
class TDDLFrame;
class TDataFrame;
class TFieldsFrame;
class TForeignFrame;
class TIndicesFrame;
class TMyFields;

// The table editor: one table of one registered database on the pages Fields, Indices, Foreign
// Keys, Data, Description and DDL (plugin pages follow), with the table's columns and indices in
// the explorer pane. Only the active page holds a frame: it is built when the page becomes active
// and freed when another one does. The window writes no schema SQL itself: columns, indices and
// keys change through their dialogs (TableEditorOpeners) or are dropped in the model and
// committed; the comment is saved by Save Description, the Data page's rows by its transaction.
//
// Closing keeps what the user typed: a row in edit is posted, the Data page's transaction
// committed and an unsaved description saved; when the server refuses, its text is shown and the
// window stays open with the edits.
class TfmTableView : public TfmChildWithExplorer
{
    Q_OBJECT
public:
    explicit TfmTableView(QWidget *Owner = nullptr);
    ~TfmTableView() override;

    enum TPage { pgFields = 0, pgIndices, pgForeign, pgData, pgDescription, pgDDL };

    // ---- components ----
    TPageControl *Pages = nullptr;
    QWidget *tsFields = nullptr, *paFields = nullptr;
    QWidget *tsIndices = nullptr, *paIndices = nullptr;
    QWidget *tsForeign = nullptr, *paForeign = nullptr;
    QWidget *tsData = nullptr;
    QWidget *tsDescription = nullptr;
    QPlainTextEdit *mmDesc = nullptr;
    QWidget *tsDDL = nullptr, *paDDL = nullptr;
    // What leaving the Data page did with its row in edit; hidden while it has nothing to say.
    TStatusBar *stStatus = nullptr;
    QMenu *pmDesc = nullptr;
    QAction *miWordWrapDesc = nullptr;
    QAction *miNew = nullptr, *miEdit = nullptr, *miDelete = nullptr, *miDuplicate = nullptr;

    TAction *aGrants = nullptr;
    TAction *aProps = nullptr;
    TAction *aCommit = nullptr;
    TAction *aRollback = nullptr;
    TAction *aExportData = nullptr;
    TAction *aExportAsInsert = nullptr;
    TAction *aImport = nullptr;
    TAction *aLoadData = nullptr;
    TAction *aBlobEditor = nullptr;

    // ---- the page frames (the active page's only) ----
    TFieldsFrame *FieldsFrame = nullptr;
    TIndicesFrame *IndicesFrame = nullptr;
    TForeignFrame *ForeignFrame = nullptr;
    TDataFrame *DataFrame = nullptr;
    TDDLFrame *DDLFrame = nullptr;
    TMyFields *ExplorerFields = nullptr;

    // ---- overridden ----
    void InitHelpContext() override;
    void SetObjectName(const QString &Name) override;
    int GetObjectTypeCode() const override;
    void SetDatabase(TMyDatabase *Database) override;
    QString GetStorageKey() const override;
    QString GetStorageSection() const override;
    QString GetBarsStorageKey() const override;
    QString GetLocalizationName() const override;
    void ObjectChanged(const QString &Name, int TypeCode, int ChangeKind) override;
    void LoadWindowState() override;
    void SaveWindowState() override;
    int GetPluginObjectKind() const override;
    void ShowSQLHelp() override;
    void CompileObject() override;
    void PrintObject() override;
    void RefreshObject() override;
    void BuildExplorerTree() override;
    void RefreshExplorerTree(TExplorerNode *Node) override;
    void FormCreate() override;
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;

    // Action 0 Export Data, 1 Export As INSERT, 2 Import Data, 3 Load Data on the Data page.
    void ExecuteDataAction(int Action);
    // The table exists, the server has foreign keys and the table is InnoDB (status read anew).
    bool ForeignPageAvailable();
    bool ForeignPageAvailable(const QString &TableName);

    // ---- description ----
    void LoadDescription();
    // False when the server refused the comment (shown; the text stays unsaved).
    bool SaveDescription();
    void SetWordWrapDesc(bool Value);

    // ---- data ----
    // Commit or roll back the Data page's transaction after asking.
    void Commit();
    void Rollback();
    // Commits the Data page's transaction; a row edited and not posted is first posted or dropped
    // as the user answers (dropped without a question when the table is gone). False when the
    // user went back to the edit or the server refused (the error shown).
    bool CommitDataEdits();

    // ---- explorer pane ----
    void ExplorerPopupPopup();
    void ExplorerNew();
    void ExplorerEdit();
    void ExplorerDelete();
    void ExplorerDuplicate();
    void tlExplorerDblClick();
    // The kind the pane's commands act on (4 column, 5 index, 0 none).
    int ExplorerKind() const { return m_explorerKind; }

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void BuildComponents();
    void BuildActions();
    void BuildToolBar();
    void ActionList1Update();
    void PagesChange();
    // Posts the Data page's row in edit (a refusal shown); false when the server refused it.
    bool PostDataPageRow();
    void FreeDataPage();
    void ShowStatus(const QString &Text);
    void UpdateForeignPage();
    void SetPageVisible(int Page, bool Visible);

    bool m_loadingDescription = false;
    bool m_suppressPageChange = false;
    // A changed row of the Data page was posted on leaving it (said once the commit is done).
    bool m_dataRowPosted = false;
    bool m_refillingSelector = false;
    int m_explorerKind = 0;
};

// Opens the editor of TableName of Database: the open one brought to the front, else a new one
// (the oldest editors closed beyond the editor limit). Nothing without a database or when the
// database holds no such table (nullptr).
TfmTableView *OpenTableEditor(const QString &TableName, TMyDatabase *Database);
// Installs the table editor in the shell's openers.
void InstallTableEditor();
