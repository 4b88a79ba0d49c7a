#pragma once

#include "shell/BaseF.h"

#include <QList>

class QMenu;
class QTreeWidget;
class TAction;
class TActionList;
class TBar;
class TBarButton;
class TBarCombo;
class TBarManager;
class TFormStorage;
class TMyDatabase;
class TToDoItems;

// The to-do list of one registered database at a time: a row per item (text, priority, user,
// category) in list order, a toolbar with Add, Edit, Delete, Delete All, Print and the list of
// connected databases. In the MDI style a child window of the main window; otherwise a window
// whose placement is kept under Forms\Tools, section "ToDoList".
class TfmToDo : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmToDo(QWidget *Owner = nullptr);
    ~TfmToDo() override;

    TBarManager *bm = nullptr;
    TBar *ToolBar = nullptr;
    TBarButton *bbAdd = nullptr;
    TBarButton *bbEdit = nullptr;
    TBarButton *bbDelete = nullptr;
    TBarButton *bbDeleteAll = nullptr;
    TBarButton *bbPrint = nullptr;
    TBarCombo *bcbDatabases = nullptr;
    QTreeWidget *tlActions = nullptr;
    QMenu *pmToDo = nullptr;
    TActionList *ObjectActions = nullptr;
    TAction *aAdd = nullptr;
    TAction *aEdit = nullptr;
    TAction *aDelete = nullptr;
    TAction *aDeleteAll = nullptr;
    // No command: always disabled.
    TAction *aPrint = nullptr;
    TFormStorage *FormStorage = nullptr;

    TMyDatabase *Database() const { return m_database; }
    // Shows Database's items and selects it in the database list (whose change may switch to the
    // first connected database); the first time in the floating style the placement is restored.
    void SetDatabase(TMyDatabase *Database);
    // The databases the list offers, in its order.
    QList<TMyDatabase *> ListedDatabases() const { return m_listed; }

    void InitHelpContext() override;
    void FormCreate() override;
    void FormClose(TCloseAction &Action) override;
    void ApplyEnvironmentStyle() override;

    void bcbDatabasesChange();
    // 0 for a connected database, 1 otherwise.
    static int cbDatabasesGetImageIndex(const TMyDatabase *Database);
    void aAddExecute();
    void aEditExecute();
    void aDeleteExecute();
    void aDeleteAllExecute();
    void ObjectActionsUpdate();
    void tlActionsDblClick();

private:
    TToDoItems *items() const;
    void fillDatabases();
    void rebuildRows();
    void showRow(int Row);

    TMyDatabase *m_database = nullptr;
    QList<TMyDatabase *> m_listed;
    bool m_placementRestored = false;
    bool m_filling = false;
};

// Shows the to-do window (made when there is none, brought to the front otherwise) on Database.
void ShowToDoWindow(TMyDatabase *Database);
// Frees the to-do window, if any.
void FreeToDoWindow();
// The to-do window, or nullptr.
TfmToDo *ToDoWindow();

// The registry key and section of the to-do window's placement.
QString ToDoStorageKey();
inline constexpr char TODO_STORAGE_SECTION[] = "ToDoList";
