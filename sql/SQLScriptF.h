#pragma once

#include "platform/bars/Bars.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbSession.h"
#include "shell/ChildF.h"
#include "sql/SQLScriptEngine.h"

#include <QPersistentModelIndex>

class QFileDialog;
class QMenu;
class QPlainTextEdit;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeView;
class QTreeWidget;
class TStatementRun;
class QTreeWidgetItem;
class TAction;
class TActionList;
class TEditFrame;
class TStatusBar;

// A drop-down tree in a bar: host nodes with the databases under them. Every link shows its own
// button; they share the tree and the selection. OnDropDown runs before the tree shows, OnChange
// after the selection changed.
class TBarTreeCombo : public TBarItem
{
    Q_OBJECT
public:
    TBarTreeCombo(TBarManager *Manager, const QString &Name);

    QStandardItemModel *Model() const { return m_model; }
    QStandardItem *Selected() const;
    // The first top-level node with exactly that text; nullptr when none.
    QStandardItem *FindTopNode(const QString &Text) const;
    // Selects Item (nullptr: nothing); OnChange follows unless Silent.
    void SetSelected(QStandardItem *Item, bool Silent = false);
    // The text shown: the selected node's caption, or what SetText put there.
    QString Text() const { return m_text; }
    void SetText(const QString &Value);
    int Width() const { return m_width; }
    void SetWidth(int Value);

    std::function<void(TBarTreeCombo *Sender)> OnDropDown;
    std::function<void(TBarTreeCombo *Sender)> OnChange;

protected:
    QWidget *createWidget(QWidget *Parent) override;

private:
    void syncAll();

    QStandardItemModel *m_model;
    QPersistentModelIndex m_selected;
    QString m_text;
    int m_width = 300;
};

// The SQL Script window: the one window in which whole scripts are edited, loaded from and saved to
// files and run as a batch against a registered database or a bare server. Its statement explorer
// groups the parsed statements by the objects they touch; a run reports its progress in the status
// bar, each failing statement in the message list and, with the result log on, the statements and
// errors on the Results page (optionally in a text file).
class TfmSQLScript : public TfmChild
{
    Q_OBJECT
public:
    explicit TfmSQLScript(QWidget *Owner = nullptr);
    ~TfmSQLScript() override;

    TBarManager *bm = nullptr;
    TDockControl *dcTop = nullptr;
    TDockControl *dcLeft = nullptr;
    TDockControl *dcBottom = nullptr;
    TDockControl *dcRight = nullptr;
    TBar *ToolBar = nullptr;
    TBar *ExplorerWindow = nullptr;
    TBar *MessageWindow = nullptr;
    TBarContainerItem *ciExplorer = nullptr;
    TBarContainerItem *ciMessages = nullptr;
    TBarButton *bbShowHideTree = nullptr;
    TBarButton *bbNew = nullptr;
    TBarButton *bbOpen = nullptr;
    TBarButton *bbSave = nullptr;
    TBarButton *bbExecuteFromFile = nullptr;
    TBarButton *bbExecute = nullptr;
    TBarButton *bbDefaultSize = nullptr;
    TBarButton *bbResults = nullptr;
    TBarTreeCombo *btvDatabases = nullptr;
    TBarPopupMenu *pmReopenScripts = nullptr;
    TBarPopupMenu *pmSaveScript = nullptr;

    QWidget *paClient = nullptr;
    QTabWidget *Pages = nullptr;
    QWidget *tsScript = nullptr;
    QWidget *tsResults = nullptr;
    TEditFrame *frmEdit = nullptr;
    QPlainTextEdit *mmRes = nullptr;
    QTreeWidget *tlExplorer = nullptr;
    QTreeWidget *tlMessages = nullptr;
    QMenu *pmMessages = nullptr;
    QAction *miCopyCurrentError = nullptr;
    QAction *miCopyAllMessages = nullptr;
    TStatusBar *stScript = nullptr;
    QFileDialog *dlgOpen = nullptr;
    QFileDialog *dlgSave = nullptr;
    QTimer *Timer = nullptr;
    // The explorer item of the editor's context menu: shows the explorer and switches parsing.
    QAction *miExplorer = nullptr;

    TActionList *ActionList = nullptr;
    TAction *aSave = nullptr;
    TAction *aNew = nullptr;
    TAction *aExecuteFromFile = nullptr;
    TAction *aOpen = nullptr;
    TAction *aExecute = nullptr;
    TAction *aSaveAs = nullptr;

    // The bare server's connection (the combo's host when no database is chosen; asks for the
    // login) and the session a run uses, on the database's connection or on dbScript.
    DbConnection dbScript;
    DbSession trScript;

    // The parse step, the explorer and the batch run.
    TSQLScriptEngine Engine;

    QString FileName() const { return m_fileName; }
    bool Saved() const { return m_saved; }
    void SetSaved(bool Value) { m_saved = Value; }
    QString LastDir() const { return m_lastDir; }
    bool Running() const { return m_running; }

    // Loads a script file (UTF-8, or the locale's 8-bit text when it is no valid UTF-8) and parses
    // it; the file becomes the script's file only when it was read. With a Title the text comes
    // without its file (one the program wrote only to hand it over): the caption names the script
    // by Title and Save asks for a file.
    void LoadScriptFile(const QString &FileName, const QString &Title = QString());
    // True when the script may be dropped: it is saved, the user saved it, or answered No.
    bool AskSaveChanges();
    // The recent files, newest first.
    QStringList RecentFiles() const;
    // Rebuilds the database tree from the registered databases.
    void FillDatabaseTree();
    // Runs a script file as the batch (the editor stays as it is); with ResultFile and the result
    // log on, the log is also written there.
    void RunScriptFile(const QString &ScriptFile, const QString &ResultFile = QString());
    // The run's statement is selected in the editor (a message's position skips its leading
    // comments too).
    void ShowStatement(const TMyStatement &Statement, bool SkipComments);

    void InitHelpContext() override;
    int GetObjectTypeCode() const override;
    void SetDatabase(TMyDatabase *Database) override;
    QString GetStorageKey() const override;
    QString GetStorageSection() const override;
    TBarManager *GetBarManager() const override { return bm; }
    void LoadWindowState() override;
    void SaveWindowState() override;
    void FormCreate() override;
    void FormActivate() override;
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;
    // The window's texts after a language change: the explorer's groups, the message columns and
    // the caption.
    void ApplyLanguage();
    // Text becomes an untitled script.
    void ReplaceScript(const QString &Text);

private:
    void CreateActions();
    void CreateBars();
    void CreateControls();
    void BindEngine();
    void EditChange();
    void ApplyShowHideTree();
    void ApplyResultsLog();
    void UpdateCaption();
    void AddRecentFile(const QString &FileName);
    void TrimRecentFiles();
    void LoadRecentFiles();
    void StoreRecentFiles();
    void ReopenFile(const QString &FileName);
    void NewExecute();
    void OpenExecute();
    void SaveExecute();
    void SaveAsExecute();
    void ExecuteExecute();
    void ExecuteFromFileExecute();
    void RunBatch(const std::function<void()> &Run);
    // Work under the hour-glass with Text in the status bar, emptied afterwards.
    void WithStatus(const QString &Text, const std::function<void()> &Work);
    void DatabaseChanged();
    void FillExplorer();
    void AddMessage(const TScriptMessage &Message);
    void ExplorerNodeChanged(QTreeWidgetItem *Item);
    void MessageClicked(QTreeWidgetItem *Item);
    QString SuggestedFileName() const;
    void Repaint(bool Force);

    QString m_fileName;
    // What a script without a file holds, for the caption ("untitled" when empty).
    QString m_title;
    bool m_saved = true;
    QString m_lastDir;
    bool m_running = false;
    // The run that goes on, while it does.
    TStatementRun *m_run = nullptr;
    bool m_filling = false;
    qint64 m_lastRepaint = 0;
};

// The one SQL Script window: made (for the current database) and shown on the first call, brought
// to the front and restored from minimised on later ones; FileName, when not empty, is loaded;
// the script counts as saved unless Modified. A Title loads the file's text as a script without a
// file, named by Title (see LoadScriptFile).
TfmSQLScript *ShowSQLScriptFile(const QString &FileName, bool Modified, const QString &Title = QString());
// The same window with Text as its script: an unsaved script is offered for saving first (Cancel
// keeps it and drops Text); Text becomes an untitled script.
TfmSQLScript *ShowSQLScriptText(const QString &Text, bool Modified);
// The open SQL Script window, or nullptr.
TfmSQLScript *SQLScriptWindow();

// Installs the SQL Script and SQL Monitor windows as the shell's openers.
void InstallSQLScriptOpeners();
