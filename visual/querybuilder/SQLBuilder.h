#pragma once

#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "shell/DBDependF.h"
#include "visual/querybuilder/QBObjects.h"

#include <QString>
#include <optional>

class QFileDialog;
class QTreeWidget;
class TBarContainerItem;
class TDataFrame;
class TEditFrame;
class TMySQLQueryBuilder;
class TPageControl;

// The query builder window: a SELECT statement for one registered database, built visually on the
// Builder page or typed on the Edit page (the two are kept in step whenever the page changes), run
// into a data view on the Result page. A dockable "Tables" bar lists the database's tables; a
// table dragged onto the builder or double-clicked gets a box.
//
// Only single SELECT statements run: the server checks each one by preparing it on the window's
// own session (Tr) before the data view runs it there, once. What runs is written to the
// database's SQL log. Commit and Rollback end the session's work; closing or switching databases
// asks first. Each database keeps its diagram with its SQL text in the registry, shown again when
// the window comes back to that database.
class TfmSQLBuilder : public TfmDBDepend
{
    Q_OBJECT
public:
    explicit TfmSQLBuilder(QWidget *Owner = nullptr);
    ~TfmSQLBuilder() override;

    // ---- components ----
    TPageControl *Pages = nullptr;
    QWidget *tsBuilder = nullptr;
    QWidget *tsEdit = nullptr;
    QWidget *tsResult = nullptr;
    TMySQLQueryBuilder *qbBuilder = nullptr;
    TEditFrame *frmEdit = nullptr;
    QTreeWidget *tlTables = nullptr;
    QFileDialog *dlgOpen = nullptr;
    QFileDialog *dlgSave = nullptr;
    // The window's session (the statements run here) and the one that reads tables' columns.
    DbSession Tr;
    DbSession Tr2;
    DbQuery QTable{&Tr2};

    TAction *aRunQuery = nullptr;
    TAction *aCommitTransaction = nullptr;
    TAction *aRollbackTransaction = nullptr;
    TAction *aExportData = nullptr;
    TAction *aExportAsInsert = nullptr;
    TAction *aLoadQuery = nullptr;
    TAction *aSaveQuery = nullptr;
    TAction *aClearQuery = nullptr;
    TAction *aLoadDiagram = nullptr;
    TAction *aSaveDiagram = nullptr;

    TBarPopupMenu *pmLoad = nullptr;
    TBarPopupMenu *pmSave = nullptr;
    TBarPopupMenu *pmView = nullptr;
    TBarButton *bbLoad = nullptr;
    TBarButton *bbSave = nullptr;
    TBarButton *bbLoadDiagram = nullptr;
    TBarButton *bbSaveDiagram = nullptr;
    TBarButton *bbView = nullptr;
    TBarButton *miViewTables = nullptr;
    TBarContainerItem *bccTables = nullptr;
    TBar *TableWindow = nullptr;

    // The result view; none until the first run, freed by Commit, Rollback, a database switch and
    // closing.
    TDataFrame *DataFrame = nullptr;

    // ---- the framework's operations ----
    void InitHelpContext() override;
    int GetObjectTypeCode() const override;
    void SetDatabase(TMyDatabase *Database) override;
    QString GetStorageKey() const override;
    QString GetStorageSection() const override;
    QString GetBarsStorageKey() const override;
    QString GetLocalizationName() const override;
    void LoadWindowState() override;
    void SaveWindowState() override;
    void UpdateCaption() override;
    int GetPluginObjectKind() const override;
    void ShowSQLHelp() override;
    // The SELECT check of a run, nothing else (no log entry, no result).
    void CompileObject() override;
    void PrintObject() override;
    void RefreshObject() override;
    void FormCreate() override;
    void FormActivate() override;
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;

    // Copies the query builder settings (and the database's quoting) into the builder.
    void ApplyOptions();

    // ---- running ----
    // The statement of the active page: the builder's text on Builder, the editor's on Edit; False
    // on any other page.
    bool StatementText(QString &SQL) const;
    void RunQuery();
    // The SELECT check: one SELECT statement that the server accepts (prepared on Tr, which is
    // connected first). A refused text is reported in an error box; False then.
    bool TryOpenSelect(const QString &SQL);
    bool Compile();
    // Commit or Rollback after the question; ends the session's work and returns to Builder.
    void EndTransaction(bool Commit);
    // Before closing or switching databases: commits or rolls back the session's work as the user
    // or the settings choose; False when the user cancelled.
    bool FinishTransaction();

    // ---- tables ----
    void FillTableList();
    // A box for the focused table of the list, placed at DropPoint (builder coordinates) unless a
    // coordinate is 0.
    void AddTableFromList(const QPoint &DropPoint);
    // The columns of a table, read on Tr2.
    void GetTableFields(const QString &NameOfTable, std::optional<TQBColumns> &DataSet);

    // ---- pages, files, stored diagram ----
    // What leaving Current for Target (nullptr: no page) does to keep builder and editor in step;
    // Allow turns False when the Builder page must not be shown.
    void LeavePage(QWidget *Current, QWidget *Target, bool &Allow);
    // Gives the editor's text to the builder; False when it did not parse (errors shown unless
    // Quiet).
    bool ParseEditorText(bool Quiet);
    void LoadQuery();
    void SaveQuery();
    void ClearQuery();
    // False when nothing was loaded or saved.
    bool LoadDiagramFile(const QString &FileName);
    bool SaveDiagramFile(const QString &FileName);
    QString StoredDiagramKey() const;
    void SaveStoredDiagram();
    void LoadStoredDiagram();
    void ShowResultTab(bool Show);
    bool ResultTabShown() const;
    // The table list's bar is shown.
    void SetTableListVisible(bool Visible);

    // The entries written to the SQL log.
    enum class TLogEntry { Run, Commit, Rollback, CloseCommit, CloseRollback };
    static QString LogEntry(TLogEntry Kind, const QString &Statement = QString());
    void WriteLog(TLogEntry Kind, const QString &Statement = QString());

private:
    void BuildComponents();
    void BuildActions();
    void BuildBars();
    void UpdateActions();
    void ParserError(const QString &ErrorMsg, int LineNo, int LinePos);
    void FreeFrame();
    // The current text given to both: the builder parses it, the editor shows it unmodified.
    void EditorFromBuilder();

    bool m_parseFailed = false;
    bool m_quietParse = false;
    // The database whose stored diagram the last state load read (not read twice on binding).
    TMyDatabase *m_diagramLoadedFor = nullptr;
    // While a database switch keeps the builder's work: the state load leaves it alone.
    bool m_keepContent = false;
};

// Makes the query builder window known: the tool-window class the main window's commands, the SQL
// Editor and the window manager open, and its part of the options loop.
void InstallSQLBuilder();
