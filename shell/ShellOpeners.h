#pragma once

#include <QString>
#include <functional>

class QTreeWidget;
class QWidget;
class TBar;
class TBarSubItem;
class TfmChild;
class TfmDBDepend;
class TMyDatabase;

// The windows and services that the shell's own windows call but that other parts of the program
// provide (the explorer, the object editors, the SQL windows, the query builder and designer, the
// plugin host). Each part installs its openers when it is made; a step whose opener is not
// installed does nothing, and the commands built on it stay disabled. Tests install their own.

// A kind of window: whether a window is one.
using TWindowClass = std::function<bool(const TfmChild *Window)>;

template <class T>
TWindowClass WindowClassOf()
{
    return [](const TfmChild *Window) { return dynamic_cast<const T *>(Window) != nullptr; };
}

// A kind of database-bound tool window (the SQL Editor, the query builder, the designer): how to
// know one and how to make a new one (hidden, made through CreateForm, owned by nobody).
struct TDBToolClass {
    TWindowClass IsInstance;
    std::function<TfmDBDepend *()> Create;
    explicit operator bool() const { return IsInstance && Create; }
};

// The tool windows whose open state a database's desktop keeps.
enum class TDBTool { SQLEditor, SQLBuilder, VisualDD };

struct TShellOpeners {
    // The explorer connects a registered database (asking for what it needs and showing its own
    // errors).
    std::function<void(TMyDatabase *Database)> ConnectDatabase;
    // The explorer disconnects a database, closing its windows and recording them for its desktop;
    // False when the user or a window refused.
    std::function<bool(TMyDatabase *Database)> DisconnectDatabase;
    // Makes the explorer: in the MDI style it fills the main window's explorer panel
    // (IMainFormHost::ExplorerPanel), in the floating style it is a window of its own.
    std::function<void()> CreateExplorer;
    // The explorer puts an object at the top of its Recent page.
    std::function<void(TMyDatabase *Database, const QString &Name, int TypeCode)> AddRecentObject;
    // The object editors: open the editor of a table or function of a database (the editor decides
    // what to do with a name the database no longer holds). Errors go to the caller.
    std::function<void(const QString &Name, TMyDatabase *Database)> OpenTableEditor;
    std::function<void(const QString &Name, TMyDatabase *Database)> OpenUDFEditor;
    // The explorer's data commands on a table: its editor opened on the Data page, then Action 0
    // Export Data, 1 Export As INSERT, 2 Import Data or 3 Load Data run as if chosen there.
    std::function<void(const QString &Name, TMyDatabase *Database, int Action)> ExecuteTableDataAction;
    // The Load Data wizard for a table of a database (modal).
    std::function<void(TMyDatabase *Database, const QString &TableName)> ShowLoadDataWizard;
    // The duplicate-object dialog (ObjectType 1 a table, 2 a function): True when the copy was
    // made, Database then holding the database it went to; False otherwise, Database then holding
    // the database where a script refused part-way made objects before the refusal, else nullptr.
    std::function<bool(int ObjectType, const QString &SourceName, const QString &NewName, TMyDatabase *&Database)>
        DuplicateObject;
    // The SQL Editor of a database: an open one brought to the front, else a new one.
    std::function<void(TMyDatabase *Database)> OpenSQLEditor;
    // The editors of new objects and of a table's fields and indices: a new table (ShowEditor:
    // the editor is shown), a new function, a new field at Position (-1: appended), a new index
    // (IndexName empty: the editor names it), an existing field or index (True when the dialog
    // applied a change), and the table's properties (likewise).
    std::function<void(TMyDatabase *Database, bool ShowEditor)> CreateNewTable;
    std::function<void(TMyDatabase *Database)> OpenNewUDFEditor;
    std::function<void(const QString &TableName, TMyDatabase *Database, int Position)> AddTableField;
    std::function<void(const QString &TableName, const QString &IndexName, TMyDatabase *Database)> AddTableIndex;
    std::function<bool(const QString &TableName, const QString &FieldName, TMyDatabase *Database)> EditTableField;
    std::function<bool(const QString &TableName, const QString &IndexName, TMyDatabase *Database)> EditTableIndex;
    std::function<bool(const QString &TableName, TMyDatabase *Database)> EditTableProperties;
    // The tool windows that outlive their database's connection (they lose the database instead):
    // the SQL Script window, the grant manager, the SQL Monitor; and the text their database
    // selector shows (a host or a database).
    TWindowClass SQLScript;
    TWindowClass GrantManager;
    // The grant manager: brought to the front when open, else made for the database; for a table
    // a new window shows the rows of names beginning with the table's.
    std::function<void(TMyDatabase *Database)> ShowGrantManager;
    std::function<void(TMyDatabase *Database, const QString &TableName)> ShowObjectGrants;
    TWindowClass SQLMonitor;
    std::function<QString(const TfmChild *Window)> DatabaseSelectorText;
    // The caption of the window whose data view wrote under a change tag of a session
    // (DbSession::ChangeHolders); empty for a tag that names none.
    std::function<QString(const void *ChangeTag)> NameChangeHolder;
    // The tool windows by kind.
    TDBToolClass SQLEditor;
    TDBToolClass SQLBuilder;
    TDBToolClass VisualDD;
    // The plugin host: adds the object-editor plugins' buttons, menu items and pages to a window,
    // removes them again, and refreshes the controls they placed on its plugin pages.
    std::function<void(TfmDBDepend *Window)> AddPluginItems;
    std::function<void(TfmDBDepend *Window)> RemovePluginItems;
    std::function<void(TfmDBDepend *Window)> RefreshPluginControls;

    // The read-only DDL frame of the SQL editing part: made in Parent (which it fills), showing the
    // CREATE text of an object of a kind (otTable, otUDF) of a database; freed by deleting it.
    // Errors of showing go to the caller.
    std::function<QWidget *(QWidget *Parent)> CreateDDLFrame;
    std::function<void(QWidget *Frame, const QString &Name, int Kind, TMyDatabase *Database)> ShowObjectDDL;

    // The SQL Script window: opens FileName without running it (an empty name: a new script).
    std::function<void(const QString &FileName)> OpenScriptFile;
    // The SQL Monitor window: shows it (made on the first call), and frees it when the main
    // window closes.
    std::function<void()> ShowSQLMonitor;
    std::function<void()> FreeSQLMonitor;
    // The environment options dialog, opened on one of its pages (6: the SQL monitor's).
    std::function<void(int Page)> ShowEnvironmentOptions;
    // The SQL editors' options dialog and the keyboard templates dialog.
    std::function<void()> ShowEditorOptions;
    std::function<void()> ShowKeyTemplates;
    // The plugin host: loads the registered plugins (once, at start-up; errors go to the caller),
    // and builds the main window's plugin entries again: the "Plugins" submenu, the buttons of
    // its toolbar and the plugins' items in its Options submenu, answering the number of entries
    // at the top of the Plugins submenu.
    std::function<void()> LoadPlugins;
    std::function<int(QWidget *Window, TBarSubItem *PluginsMenu, TBar *ToolBar, TBarSubItem *OptionsMenu)>
        BuildMainPluginMenus;

    // The windows and wizards of the Tools, Services and Database menus, each installed by the
    // module that makes it; the main window's command stays disabled until its entry is installed.
    // A Database argument is the current database and may be null where the command is always
    // enabled. The Print Metadata window and the User Manager are one window each, reused.
    std::function<void(TMyDatabase *Database)> ShowPrintMetadata;
    std::function<void()> ShowReportDesigner;
    std::function<void()> ShowExtractMetadataWizard;
    std::function<void()> ShowTransferDatabaseWizard;
    std::function<void(TMyDatabase *Database)> ShowUserManager;
    std::function<void(TMyDatabase *Database)> ShowServerProperties;
    std::function<void(TMyDatabase *Database)> ShowBackupWizard;
    std::function<void(TMyDatabase *Database)> ShowRestoreWizard;
    std::function<void(TMyDatabase *Database)> ShowAnalyzeTablesWizard;
    std::function<void(TMyDatabase *Database)> ShowCheckTablesWizard;
    std::function<void(TMyDatabase *Database)> ShowRepairTablesWizard;
    std::function<void(TMyDatabase *Database)> ShowOptimizeTablesWizard;
    // The New Object dialog: what to create (ObjectType 1 a table, 2 a function) in which
    // database, or what to copy under which name; Duplicate comes in as the preset and goes out as
    // the choice. False on Cancel. It creates nothing itself.
    std::function<bool(int &ObjectType, bool &Duplicate, QString &SourceName, QString &NewName, TMyDatabase *&Database)>
        ShowNewObjectDialog;
    // The Create Database wizard on a database object that no collection holds: True when the
    // database was created; RegisterAfter tells whether the user asked to register it.
    std::function<bool(TMyDatabase *Database, bool &RegisterAfter)> CreateDatabaseWizard;
    // The HTML report window, a database-bound tool window.
    TDBToolClass HTMLReport;

    // The export wizard on the top-level rows of a tree list (a field per column): the table
    // editor's lists and the server properties call it with a base file name and a caption.
    std::function<void(QTreeWidget *TreeList, int RowCount, const QString &FileName, const QString &Caption)>
        ExportTreeList;

    const TDBToolClass &Tool(TDBTool Kind) const;
};

// The program's openers.
TShellOpeners &ShellOpeners();
