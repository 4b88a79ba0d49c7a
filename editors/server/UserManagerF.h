#pragma once

#include "platform/classes/Classes.h"
#include "shell/ChildF.h"

#include <QTreeWidget>
#include <QVector>
#include <memory>

class QMenu;
class TAction;
class TBar;
class TBarCombo;
class TBarManager;
class TDockControl;
class TMyHost;
class TMyUser;

// ---- the account list and its stored layout ----

// One column of the account list as its layout stores it.
class TUserListColumn : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(int Width MEMBER Width)
    Q_PROPERTY(int Position MEMBER Position)
    Q_PROPERTY(int SortOrder MEMBER SortOrder)
public:
    using TCollectionItem::TCollectionItem;
    QString Name;
    // 0 for a hidden column.
    int Width = 0;
    // Where it stands among the columns, from 0.
    int Position = 0;
    // 0 not sorted, 1 ascending, 2 descending.
    int SortOrder = 0;
};

class TUserListColumns : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    TUserListColumns() : TCollection(ItemClass<TUserListColumn>()) {}
    TUserListColumn *Add() { return static_cast<TUserListColumn *>(TCollection::Add()); }
    TUserListColumn *Item(int Index) const { return static_cast<TUserListColumn *>(Items(Index)); }
};

// A list of rows whose column layout is its published "Columns": names, widths (0 hidden),
// order and sorting, read from the header by StoreLayout and put back by ApplyLayout.
class TUserList : public QTreeWidget
{
    Q_OBJECT
    Q_PROPERTY(TUserListColumns *Columns READ Columns)
public:
    explicit TUserList(QWidget *Parent = nullptr);

    TUserListColumns *Columns() { return &m_columns; }
    // The component names of the columns, one per column.
    void SetColumnNames(const QStringList &Names) { m_names = Names; }
    QStringList ColumnNames() const { return m_names; }
    void StoreLayout();
    void ApplyLayout();
    // 0 while the column is hidden; 0 hides it, more shows it at that width.
    int ColumnWidth(int Column) const;
    void SetColumnWidth(int Column, int Width);

private:
    TUserListColumns m_columns;
    QStringList m_names;
};

// ---- the window ----

// The User Manager: the accounts of one server with their global privileges and hourly limits,
// added, edited and deleted through the server model. The server is chosen among those of the
// registered databases; the window keeps its own host object, connected while a server is
// chosen. One at a time.
class TfmUserManager : public TfmChild
{
    Q_OBJECT
public:
    // Columns: 0 User, 1 Host, 2..22 privileges 0..20, 23..25 the three limits.
    static constexpr int ColumnCount = 26;
    static constexpr int FirstPrivilegeColumn = 2;
    static constexpr int FirstNewColumn = 16;
    static constexpr int FirstLimitColumn = 23;
    // The columns the "Columns" menu shows and hides.
    static constexpr int MenuColumnCount = 16;

    explicit TfmUserManager(QWidget *Owner = nullptr);
    ~TfmUserManager() override;

    TBarManager *bm = nullptr;
    TDockControl *dcTop = nullptr;
    TDockControl *dcBottom = nullptr;
    TBar *Tools = nullptr;
    TBarCombo *bcbServers = nullptr;
    TAction *aAdd = nullptr;
    TAction *aEdit = nullptr;
    TAction *aDelete = nullptr;
    TUserList *tlUsers = nullptr;
    QMenu *pmUsers = nullptr;
    QAction *miAddUser = nullptr;
    QAction *miEditUser = nullptr;
    QAction *miDeleteUser = nullptr;
    QMenu *miColumns = nullptr;
    // The items of "Columns", tags 1 to 16 (item i shows column i).
    QList<QAction *> miColumnItems;

    // The width each column had before it was hidden.
    QVector<int> ColumnWidths;
    TMyHost *Host() const { return m_host.get(); }

    // ---- the window ----
    void InitHelpContext() override;
    int GetObjectTypeCode() const override;
    // Chooses the database's server with its login (the first entry without one), keeping the
    // host connected when it was.
    void SetDatabase(TMyDatabase *Database) override;
    QString GetStorageKey() const override;
    QString GetStorageSection() const override;
    TBarManager *GetBarManager() const override { return bm; }
    void FormCreate() override;
    // Tells the explorer (and so the grant manager) that the accounts may have changed.
    void FormClose(TCloseAction &Action) override;
    void LoadWindowState() override;
    void SaveWindowState() override;
    // The registry key of the list's layout.
    QString ListViewKey() const;

    // ---- the server and the list ----
    void bcbServersChange();
    // Rows of the accounts (read again first with Reload); the first row focused.
    void FillList(bool Reload);
    // Columns 16 to 25 shown from version 40008 on, hidden below.
    void ShowVersionColumns(int ServerVersion);

    // ---- commands ----
    void aAddExecute();
    void aEditExecute();
    void aDeleteExecute();
    // Shows (checked) or hides a column of the "Columns" menu; Tag is 1 to 16.
    void ColumnItemClick(int Tag);

private:
    void CreateControls();
    // Connects Host unless it is; a failure is shown and answers False.
    bool ConnectHost();
    // Applies an account changed by its dialog; a refusal is shown.
    void ApplyUser(TMyUser *User);
    void SelectFirstServer();

    std::unique_ptr<TMyHost> m_host;
};

// The one User Manager: made when none is open, given the database (may be nullptr), shown and
// brought to the front.
TfmUserManager *ShowUserManager(TMyDatabase *Database);
// The open User Manager, or nullptr.
TfmUserManager *UserManagerWindow();
