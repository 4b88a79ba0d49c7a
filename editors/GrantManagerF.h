#pragma once

#include "editors/GrantRows.h"
#include "shell/ChildF.h"

#include <QPersistentModelIndex>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QStandardItem;
class QTableView;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TActionList;
class TBar;
class TBarManager;
class TBarTreeCombo;
class TCustomImageList;
class TDockControl;
class TMyHost;

// The Grant Manager: for one account of one server, what it may do on each database of the
// server, each table of a database or each column of a table, granted and revoked cell by cell.
// The server, database or table is picked in the tree combo on the toolbar, the account in the
// list on the left. The window talks to the server through its own host object, connected for
// each load and command; every change is sent at once, and the grid shows the server's state
// again 400 ms later. One window for the program.
class TfmGrantManager : public TfmChild
{
    Q_OBJECT
public:
    explicit TfmGrantManager(QWidget *Owner = nullptr);
    ~TfmGrantManager() override;

    TBarManager *bm = nullptr;
    TDockControl *dcTop = nullptr;
    TBar *ToolBar = nullptr;
    TBarTreeCombo *btvDatabases = nullptr;
    TActionList *ActionList = nullptr;
    TAction *bbExtractUser = nullptr;
    TAction *bbExtractUsers = nullptr;
    QLabel *paPrivsFor = nullptr;
    QTreeWidget *tlUsers = nullptr;
    QSplitter *spGrants = nullptr;
    QLabel *paGrantsOn = nullptr;
    QWidget *paGrantControl = nullptr;
    QLabel *laFilter = nullptr;
    QLineEdit *edFilter = nullptr;
    QCheckBox *chGrantedOnly = nullptr;
    QTableView *dgGrants = nullptr;
    TGrantRows *md = nullptr;
    TGrantFilter *mdFilter = nullptr;
    QTimer *Timer = nullptr;
    TCustomImageList *ilGrants = nullptr;
    QMenu *pmObject = nullptr;
    // The pop-up menu's items, in TGrantMenuItem order.
    std::array<QAction *, GrantMenuItemCount> pmItems{};

    // The grid's current row and the selected account.
    QString ObjectName;
    TGrantObjectKind ObjectKind = gokDatabase;
    QString UserName;
    QString UserHost;
    TMyHost *Host() const { return m_host.get(); }

    // ---- the window ----
    void InitHelpContext() override;
    int GetObjectTypeCode() const override;
    QString GetStorageKey() const override;
    QString GetStorageSection() const override;
    TBarManager *GetBarManager() const override { return bm; }
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;
    // Selects the node of a database (or, without one, the server node of the selected database)
    // and loads its rows and the selected account's grants.
    void SetDatabase(TMyDatabase *Database) override;
    // The user manager's notice on closing (type 6, kind 5): accounts, rows and grants again. A
    // dropped table: TableDropped.
    void ObjectChanged(const QString &Name, int TypeCode, int ChangeKind) override;
    // Table Name of the window's database was dropped: it leaves the tree and the rows; when it
    // was the picked table, its database is picked.
    void TableDropped(const QString &Name);

    // ---- loading ----
    // The tree combo's nodes: the servers of the registered databases, their connected databases
    // and those databases' tables.
    void RefreshDatabaseTree();
    // The database node of a server text and a database name; nullptr when none.
    QStandardItem *FindDatabaseNode(const QString &ServerText, const QString &DatabaseName) const;
    // The combo's pick: caption, grid columns, database, rows and grants.
    void DatabaseNodeChanged();
    // False where the accounts could not be read (the reason shown once): the list is then empty.
    bool LoadUsers();
    void FillObjectRows();
    void LoadGrants();
    // Puts Text into the filter when it differs from the text last given.
    void SetObjectFilter(const QString &Text);

    // ---- commands ----
    // Field is a TGrantField, or -1 for all the row kind takes. True on success.
    bool GrantPrivileges(int Field, bool GrantOption);
    bool RevokePrivileges(int Field);
    bool ChangeFocusedPrivilege(bool Grant, bool GrantOption);
    void SetCellValues(int Field, bool GrantOption, bool Revoke);
    void ApplyToAllRows(bool Grant, bool GrantOption);
    void ApplyAllToAllRows(bool Grant, bool GrantOption);
    // Space, double click: grants an empty focused cell (with the grant option when asked), else
    // revokes it.
    void ToggleFocusedPrivilege(bool GrantOption);
    // A value picked in a cell's image list: 0 revokes, 1 grants, 2 grants with the option.
    void PickCellValue(int Value);
    // The pop-up menu's states for the current row and column.
    void UpdateMenuStates();
    void bbExtractUserClick();
    void bbExtractUsersClick();
    // The header and script of one account's grants ("# Grant privileges for user ...").
    static QString AccountGrantsText(const QString &User, const QString &Host, const QString &Script);

    // The picked node's level: 0 server, 1 database, 2 table; -1 when nothing is picked.
    int NodeLevel() const;
    // The server version read at the last connect.
    int ServerVersion() const { return m_serverVersion; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void CreateControls();
    void CreateMenu();
    // The caption and the grid's columns for the picked node's level.
    void ApplyNodeLook();
    // Connects the host with the window's database's settings; an error box and False on failure.
    bool ConnectHost();
    // The target of a row (the escaped name for databases, the picked database and table else).
    TGrantTarget RowTarget(const TGrantRow &Row) const;
    // The source row of the grid's current row; -1 when none.
    int CurrentRow() const;
    int FocusedField() const;
    void CurrentRowChanged();
    void ApplyFilter();
    void AccountChanged();
    void FillUsers();
    // Grants or revokes a field (-1: all the row's kind takes) and, with GrantOption, the grant
    // option on a row's target; True when the server took it.
    bool ChangeRow(int Row, int Field, bool Revoke, bool GrantOption);
    // ChangeFocusedPrivilege on a row.
    bool ChangeFieldOnRow(int Row, int Field, bool Grant, bool GrantOption);
    void WriteCells(int Row, int Field, bool GrantOption, bool Revoke);
    QStandardItem *TopNode(QStandardItem *Node) const;
    QStandardItem *SelectedNode() const;

    std::unique_ptr<TMyHost> m_host;
    QString m_objectFilter;
    QPersistentModelIndex m_usersNode;
    int m_serverVersion = 0;
    // Ctrl was held when the pop-up menu's item was picked.
    bool m_menuCtrl = false;
    // The privilege cell whose check picture the left button went down on, and the one the last
    // click toggled (the double click that follows it toggles no more).
    QPersistentModelIndex m_checkPress;
    QPersistentModelIndex m_clickToggled;
    // The check picture of a privilege cell, in the grid's viewport; empty for other cells.
    QRect CheckRect(const QModelIndex &Index) const;
};

// The one Grant Manager: brought to the front when open, else made for the database and shown.
TfmGrantManager *ShowGrantManager(TMyDatabase *Database);
// The same; a new window also filters its rows to names beginning with TableName.
TfmGrantManager *ShowObjectGrants(TMyDatabase *Database, const QString &TableName);
// The open Grant Manager, or nullptr.
TfmGrantManager *GrantManagerWindow();
// Installs the openers through which the explorer, the table editor and the main window reach it.
void InstallGrantManagerOpeners();
