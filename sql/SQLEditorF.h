#pragma once

#include "sql/ChildWithErrorF.h"
#include "sql/MySQLParser.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class DbQueryDataSet;
class QAction;
class QEvent;
class QKeyEvent;
class EDatabaseError;
class QLabel;
class QTabBar;
class QTabWidget;
class QTreeWidget;
class TBarButton;
class TDataFrame;
class TEditFrame;
class TMySQLMemo;
class TStatusBar;
class TfmSQLEditor;

// Paints the run position of the query editor: a marker in the gutter on the line of the
// statement where a run paused or failed.
class TDebugSupportPlugin
{
public:
    explicit TDebugSupportPlugin(TfmSQLEditor *Window);
    // Shows the marker where it belongs now.
    void AfterPaint();
    void LinesInserted(int FirstLine, int Count);
    void LinesDeleted(int FirstLine, int Count);
    // The editor line (1-based) that carries the marker; -1 none.
    int MarkedLine() const { return m_markedLine; }

private:
    TfmSQLEditor *m_window;
    int m_marker = -1;
    int m_handle = -1;
    int m_markedLine = -1;
};

// The SQL Editor: SQL for one registered database in numbered query tabs (kept per database in
// the registry), run statement by statement into a data view, with a log of what ran, the server's
// errors in the message pane, and Commit and Rollback of the data view's transaction.
//
// A run (ExecuteEditorScript) cuts the text into statements. A statement that returns rows opens
// in the data view when it is the last such statement, or always with the ShowEachResult setting;
// the others are executed and report the rows they changed. With ShowEachResult a run pauses
// after each result that another follows, and the next Execute goes on behind it. A server error
// ends the run on the failing statement's line.
class TfmSQLEditor : public TfmChildWithError
{
    Q_OBJECT
public:
    explicit TfmSQLEditor(QWidget *Owner = nullptr);
    ~TfmSQLEditor() override;

    // ---- components ----
    QTabWidget *Pages = nullptr;
    QWidget *tsEdit = nullptr;
    QWidget *paEditor = nullptr;
    TEditFrame *frmEdit = nullptr;
    QWidget *paEditorBottom = nullptr;
    QTabBar *tcHistory = nullptr;
    QWidget *tsResults = nullptr;
    QWidget *tsLogs = nullptr;
    TEditFrame *frmLog = nullptr;
    QWidget *tsScript = nullptr;
    TEditFrame *frmScriptEdit = nullptr;
    TStatusBar *stEditor = nullptr;
    TBarPopupMenu *pmRun = nullptr;
    TBarButton *bbRun = nullptr;
    TBarButton *bbSwitch = nullptr;
    QAction *miClearLogs = nullptr;

    TAction *aRunQuery = nullptr;
    TAction *aRunSelected = nullptr;
    TAction *aRunQueryCtrlE = nullptr;
    TAction *aVisualBuilder = nullptr;
    TAction *aNewQuery = nullptr;
    TAction *aDeleteQuery = nullptr;
    TAction *aClearHistory = nullptr;
    TAction *aRenameTab = nullptr;
    TAction *aCommit = nullptr;
    TAction *aRollback = nullptr;
    TAction *aExportData = nullptr;
    TAction *aExportAsInsert = nullptr;
    TAction *aSaveAllToFile = nullptr;
    TAction *aFindText = nullptr;
    TAction *aSelectDB = nullptr;

    // ---- state ----
    TDataFrame *DataFrame = nullptr;
    TMyParser Parser;
    bool SwitchToResults = true;
    QLabel *ErrorImage = nullptr;
    QLabel *ExplainLabel = nullptr;
    QTreeWidget *ExplainTree = nullptr;
    QString SaveFileName;
    TDebugSupportPlugin *DebugPlugin() const { return m_debugPlugin.get(); }
    TMySQLMemo *Editor() const;
    // The log page's text.
    QString LogText() const;

    // ---- overridden ----
    void InitHelpContext() override;
    int GetObjectTypeCode() const override;
    void SetDatabase(TMyDatabase *Database) override;
    void ApplyMessageText(const QString &Text) override;
    QString GetStorageKey() const override;
    QString GetStorageSection() const override;
    QString GetBarsStorageKey() const override;
    QString GetLocalizationName() const override;
    void UpdateCaption() override;
    int GetPluginObjectKind() const override;
    void ShowSQLHelp() override;
    void CompileObject() override;
    void PrintObject() override;
    void RefreshObject() override;
    void FormCreate() override;
    void FormActivate() override;
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;

    // Compile: the whole text sent at once; False after a server error (shown in the pane).
    bool CompileText();

    // ---- query tabs ----
    void LoadQueryTabs();
    // Stores the current tab's text (an error box when that fails).
    void LeaveQueryTab();
    void EnterQueryTab();
    void NewQuery();
    void DeleteQueryTab(int Index);
    void ClearHistory();
    void RenameTab();
    void RenumberQueryTabs();
    // 0 next, 1 previous, 2 first, 3 last.
    void NavigateHistory(int Direction);
    QStringList TabCaptions() const;

    // ---- transactions ----
    void Commit();
    void Rollback();
    void EndTransaction(bool Commit);
    // False when the user chose Cancel.
    bool AskPendingTransaction();
    // Before the result goes (the window closes, another statement runs, the database changes, a
    // commit): a result row edited and not posted is posted or dropped as the user answers;
    // False when the user went back to it (Cancel) or the server refused the post.
    bool AskPostResultEdit();

    // ---- files and pages ----
    void SaveAllToFile(const QString &FileName);
    void SaveAllQueries();
    void SaveToFileWrapped();
    void ClearLogs();
    void FocusActivePage();
    void RouteFindAction();

    // ---- running ----
    void ExecuteEditorScript(const QStringList *Lines);
    void RunQuery();
    void RunSelected();
    void AppendToLog(const QString &Text);
    void ShowServerError(const EDatabaseError &E);
    void LocateServerError(const EDatabaseError &E);
    void ClearErrorIndicator();
    void HideExplain();
    void CreateExplainTree();
    bool ExplainQuery(const QString &SQL);

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildComponents();
    void BuildActions();
    void BuildToolBar();
    void UpdateActions();
    void EditChange();
    void SetHistoryIndex(int Index, bool Enter);
    void MarkIdle();
    void StoreCurrentQuery();
    QString TransactionEntry(const QString &Time, const QString &Statement) const;
    void ShowResultsTab(bool Show);
    bool ResultsTabShown() const;
    QString StatementHeader(const TMyStatement &Statement) const;

    std::unique_ptr<TDebugSupportPlugin> m_debugPlugin;
    // The paused statement: its line and its place among the statements starting on that line.
    int m_pausedLine = -1;
    int m_pausedOrdinal = 0;
    // Error positions count from the failing statement's line during a run.
    int m_errorBaseLine = 1;
    int m_locatedLine = -1;
    int m_locatedColumn = 0;
    std::unique_ptr<DbQueryDataSet> m_query;
    bool m_historyEventsDetached = false;
    int m_currentHistory = 0;
};

// Makes the SQL Editor known to the rest of the program: the tool-window class the main window's
// commands and the window manager open, and the opener the explorer calls.
void InstallSQLEditor();
// Opens the SQL Editor of Database (an open one when there is one, else a new one); nullptr
// without a database.
TfmSQLEditor *OpenSQLEditor(TMyDatabase *Database, bool AlwaysNew = false);
