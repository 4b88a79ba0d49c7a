#pragma once

#include "shell/ChildF.h"
#include "shell/ShellOpeners.h"

#include <QList>
#include <QPointer>

#include <QTabWidget>
#include <functional>
class TAction;
class TBar;
class TBarButton;
class TBarCombo;
class TBarItem;
class TBarPopupMenu;
class TBarSubItem;
class TDockControl;

// The base of every window bound to one registered database and, for editors, to one object of
// it (table and function editors, SQL Editor, query builder, designer, reports). Its caption names
// the object's kind, the object and the database's alias; its "ToolBar" holds a list of the
// registered databases to switch to (bbDBList, built each time it opens), the default-size button
// and a selector of the database's objects of the window's kind (bcbObject). It knows whether its
// object is new or exists, whether the description is saved, and whether it is to reopen when its
// database connects again (written as "IsActive" beside its placement when it closes).
//
// Descendants put their bars into bm, their controls into bm->ClientArea(), fill CompileObject,
// PrintObject, ShowSQLHelp and RefreshObject, report their object type code and name their
// storage key and section.
class TfmDBDepend : public TfmChild
{
    Q_OBJECT
public:
    explicit TfmDBDepend(QWidget *Owner = nullptr);
    ~TfmDBDepend() override;

    TBarManager *bm = nullptr;
    TDockControl *dcTop = nullptr;
    TDockControl *dcLeft = nullptr;
    TDockControl *dcBottom = nullptr;
    TDockControl *dcRight = nullptr;
    // "ToolBar": bbDBList (drop-down pmDBList), bbDefaultSize, bcbObject.
    TBar *ToolBar = nullptr;
    TBarButton *bbDBList = nullptr;
    TBarButton *bbDefaultSize = nullptr;
    TBarCombo *bcbObject = nullptr;
    TBarPopupMenu *pmDBList = nullptr;
    // pmObject holds siPlugins; pmCompile the compile command.
    TBarPopupMenu *pmObject = nullptr;
    TBarSubItem *siPlugins = nullptr;
    TBarPopupMenu *pmCompile = nullptr;

    TAction *aCompile = nullptr;
    TAction *aSaveDesc = nullptr;
    TAction *aPrint = nullptr;
    TAction *aSQLHelp = nullptr;

    // ---- the virtual operations, in slot order ----
    // Kind + " - [name] - [alias]" (without a database: kind + " - [name]") for the type codes 1 to
    // 4; other codes keep the caption. The toolbar takes the window's caption.
    virtual void UpdateCaption();
    virtual void SetNewObject(bool Value);
    // The object-editor kind for plugins: 0 here (1 table editor, 2 function editor).
    virtual int GetPluginObjectKind() const;
    // "TABLE", "EXTERNAL FUNCTION", "INDEX", "ALTER TABLE" for the type codes 1 to 4, else empty.
    virtual QString GetObjectKeyword() const;
    virtual void ShowSQLHelp() = 0;
    virtual TBar *GetToolBar() const;
    // Shows an existing object: its database, its name; tables and functions go to the top of the
    // explorer's Recent page.
    virtual void OpenObject(const QString &Name, TMyDatabase *Database);
    // Shows a new object of Database under its default name.
    virtual void OpenNewObject(const QString &Name, TMyDatabase *Database);
    virtual void CompileObject() = 0;
    virtual void PrintObject() = 0;
    // Reloads the shown object; here the plugin host refreshes the plugins' controls.
    virtual void RefreshObject();

    // ---- overridden from the child window ----
    void SetObjectName(const QString &Name) override;
    void SetDatabase(TMyDatabase *Database) override;
    TBarManager *GetBarManager() const override { return bm; }
    bool HasObjectName() const override;
    // The shown object of the window's type changed elsewhere: RefreshObject.
    void ObjectChanged(const QString &Name, int TypeCode, int ChangeKind) override;
    void LoadWindowState() override;

    void FormActivate() override;
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;

    // Refills the object selector (only with a database and a visible toolbar): shown for tables
    // and functions, enabled while the object exists and is not new; the shown name selected, the
    // first object when the name is not among them.
    void FillObjectCombo();
    void SetDescriptionSaved(bool Value);
    // The page where the object's description is typed: Save Description's key (F2) works only
    // while it is shown; a window without one leaves F2 to its controls (a grid's cell editor).
    void SetDescriptionPage(QWidget *Page);
    bool DescriptionSaved() const { return m_descriptionSaved; }
    bool NewObject() const { return m_newObject; }
    bool ObjectExists() const { return m_objectExists; }
    void SetObjectExists(bool Value) { m_objectExists = Value; }
    // Whether the window is to reopen when its database connects again; the window manager sets it
    // when it closes the windows of a disconnecting database.
    bool ReopenOnConnect() const { return m_reopenOnConnect; }
    void SetReopenOnConnect(bool Value) { m_reopenOnConnect = Value; }

    // The database's position among the registered databases (what plugins are told); -1 without.
    int DatabaseIndex() const;
    // The page control descendants show plugin pages in (nullptr without), and the plugin host's
    // entries for this window (owned by the window).
    QTabWidget *PluginPageControl() const { return m_pluginPages; }
    void SetPluginPageControl(QTabWidget *Value) { m_pluginPages = Value; }
    QList<QObject *> &PluginList() { return m_pluginList; }
    // The plugin object kind the window's plugin entries were last built for (what removing them
    // uses: a closing window's descendants are gone by then).
    int PluginObjectKindShown() const { return m_pluginObjectKind; }

    // Rebuilds pmDBList (what opening it does).
    void BuildDBList();
    // The items of pmDBList for databases, in order.
    QList<TBarItem *> DBListItems() const;
    // The state of ObjectActions (what the idle update shows).
    void UpdateObjectActions();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void updateDescriptionKey(bool PageShown);
    void dbListItemClick(TMyDatabase *Database);
    void selectInCombo(const QString &Name);
    void comboChanged();
    void updateViewToolbarCheck();

    bool m_newObject = false;
    bool m_objectExists = false;
    bool m_descriptionSaved = true;
    bool m_reopenOnConnect = false;
    bool m_comboDetached = false;
    QPointer<QTabWidget> m_pluginPages;
    QPointer<QWidget> m_descriptionPage;
    int m_pluginObjectKind = 0;
    QList<QObject *> m_pluginList;
    QList<QPointer<TBarItem>> m_dbListItems;
};

// Rebuilds Menu as the list of registered databases (only the connected ones when the
// ShowConnectedDBs option is on; under a submenu per server when ShowHosts is on), each item
// "alias [name]" with the image of its state; a click hands its database to OnPick. Items holds
// the items made, which the next build deletes.
void BuildDatabaseMenu(TBarManager *Bars, TBarPopupMenu *Menu, QList<QPointer<TBarItem>> &Items,
                       const std::function<void(TMyDatabase *Database)> &OnPick);
// A database picked from that menu: a disconnected one is connected by the explorer when the user
// agrees. True when it is registered and connected now.
bool ConnectPickedDatabase(TMyDatabase *Database);

// The database a tool window opens for: the current one, else the first connected registered
// database, else none.
TMyDatabase *GetToolDatabase();

// Opens or reuses a tool window of FormClass for GetToolDatabase. Unless AlwaysNew, the first
// open window of the class is switched to that database, restored and brought to the front; else
// a new one is made for it. Nothing without a database or without the class (nullptr).
TfmDBDepend *OpenDBToolWindow(const TDBToolClass &FormClass, bool AlwaysNew);

template <class T>
TDBToolClass DBToolClassOf()
{
    return {WindowClassOf<T>(), [] { return static_cast<TfmDBDepend *>(CreateForm<T>()); }};
}

// The registry value a database-bound window writes when it closes.
inline constexpr char IS_ACTIVE_VALUE[] = "IsActive";
