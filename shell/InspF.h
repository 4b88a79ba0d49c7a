#pragma once

#include "shell/ExplorerTree.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QMovie;
class QSplitter;
class QTabWidget;
class QTimer;
class TfmChild;
class TfmDBDepend;
class TMyDatabase;

// The tree levels of the Databases tree; the host level is -1 while hosts are hidden, 0 while
// they are shown (SetLevelConstants derives the others).
extern int LevelHost;
extern int LevelDatabase;
extern int LevelGroup;
extern int LevelObject;
extern int LevelSubGroup;
extern int LevelSubObject;
void SetLevelConstants();

// Adds the "Fields" and "Indices" folders of a table node with the table's columns and indices
// as its collection holds them (nothing when table sub-objects are not shown or the table is not
// in the database's collection).
void FillTableSubNodes(TExplorerTree *Tree, TExplorerNode *TableNode, TMyDatabase *Database);

// The database explorer: the registered databases and their objects (Databases tree), the user's
// folders per database (Project tree), the open windows and the recently opened objects.
class TfmDBExplorer : public QWidget
{
    Q_OBJECT
public:
    explicit TfmDBExplorer(QWidget *Parent = nullptr);
    ~TfmDBExplorer() override;

    QTabWidget *pcMain = nullptr;
    TExplorerTree *tlObjects = nullptr;
    TExplorerTree *tlProjects = nullptr;
    TExplorerTree *tlWindows = nullptr;
    TExplorerTree *tlRecent = nullptr;
    QSplitter *spRight = nullptr;
    QWidget *paProcess = nullptr;
    QLabel *laProcess = nullptr;
    QLabel *ProgressAnimation = nullptr;
    QTimer *ChangeTimer = nullptr;
    QTimer *Refresh = nullptr;

    QAction *aShowHosts = nullptr;
    QAction *aHideDisconnected = nullptr;
    QAction *miSortByAlias = nullptr;
    QAction *aShowTblSubObjs = nullptr;

    bool HideDisconnected = false;
    bool SortByAlias = false;
    bool LanguageChanging = false;

    void BuildDatabaseTree();
    void AddDatabaseToTree(TMyDatabase *Database);
    TExplorerNode *FindDatabaseNode(TExplorerTree *Tree, TMyDatabase *Database) const;
    TExplorerNode *FindHostNode(TExplorerTree *Tree, TMyDatabase *Database) const;
    TExplorerNode *FindGroupNode(TMyDatabase *Database, int TypeCode) const;
    void SetHideDisconnected(bool Hide);
    void LoadDatabaseObjects(TMyDatabase *Database);
    void LoadObjectGroup(int TypeCode, TMyDatabase *Database, bool HideProgress);
    void InsertObjectNode(const QString &Name, int TypeCode, TMyDatabase *Database);
    void RefreshTableSubObjects(const QString &TableName, TMyDatabase *Database);
    // Records an object change: the child windows of the current database hear of it once the
    // Refresh timer runs out. Changes of different objects are each delivered, in order; repeats
    // of one object collapse into its last notice.
    void ScheduleExplorerSync(const QString &Name, int TypeCode, int ChangeKind);
    void AddRecentObject(TfmDBDepend *Window);
    void AddRecentObject(TMyDatabase *Database, const QString &Name, int TypeCode);
    void RemoveRecentEntries(TMyDatabase *Database);
    void RelabelGroupNodes();
    void ApplySortMode();
    // The localizer's language-changed event.
    void LanguageChanged();

    // The explorer of the running program, or nullptr.
    static TfmDBExplorer *Instance();

    // The timers' handlers.
    void RefreshTimer();
    void ChangeTimerTimer();

private:
    struct TPendingChange {
        QString Name;
        int Type = 0;
        int Kind = 0;
    };

    TExplorerNode *AddHostNode(TMyDatabase *Database);
    TExplorerNode *NewDatabaseNode(TMyDatabase *Database) const;
    TExplorerNode *NewObjectNode(const QString &Name, int Image, TMyDatabase *Database) const;
    void DeleteNode(TExplorerNode *Node);
    void RefreshProjectTableNodes(TExplorerNode *Node, TMyDatabase *Database);
    void ShowProgress(const QString &Caption);

    QList<TPendingChange> m_pending;
    qint64 m_lastProgress = 0;
};

// Installs the explorer's openers (making the explorer, its Recent page) in the shell's table.
void InstallExplorerOpeners();
