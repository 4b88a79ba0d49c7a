#pragma once

#include "platform/classes/Classes.h"
#include "platform/classes/ShortCut.h"
#include "plugins/TidewellPlugin.h"
#include "shell/PluginTree.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class QTabWidget;
class TBar;
class TBarItem;
class TBarManager;
class TBarSubItem;
class TCustomImageList;

// The registered plugin libraries, how they are stored, loaded and run, and the menu items,
// toolbar buttons and pages they get in the program's windows.

// The object windows of a plugin as stored: one value per member, by name.
namespace PluginSets {
Q_NAMESPACE
enum TMyObjectEditorBit {
    oeNone = 1 << ::oeNone,
    oeTable = 1 << ::oeTable,
    oeFunction = 1 << ::oeFunction,
    oeColumn = 1 << ::oeColumn,
    oeIndex = 1 << ::oeIndex,
    oeForeignKey = 1 << ::oeForeignKey,
};
Q_DECLARE_FLAGS(TMyObjectEditors, TMyObjectEditorBit)
Q_FLAG_NS(TMyObjectEditors)
} // namespace PluginSets

// The registry key of the registrations.
inline constexpr char PLUGINS_KEY[] = "\\Software\\Korvane\\Tidewell\\Plugins";

// One registered library.
class TMyPluginRegistration : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString PathTo MEMBER PathTo)
    Q_PROPERTY(QString PluginName MEMBER PluginName)
    Q_PROPERTY(QString Description MEMBER Description)
    Q_PROPERTY(bool IsCommonTool MEMBER IsCommonTool)
    Q_PROPERTY(PluginSets::TMyObjectEditors PluginObjectEditors READ StoredObjectEditors WRITE SetStoredObjectEditors)
    Q_PROPERTY(QString MenuCaption MEMBER MenuCaption)
    Q_PROPERTY(quint16 MenuShortCut MEMBER MenuShortCut)
    Q_PROPERTY(QString OptionsMenuCaption MEMBER OptionsMenuCaption)
    Q_PROPERTY(quint16 OptionsMenuShortCut MEMBER OptionsMenuShortCut)
    Q_PROPERTY(quint16 PluginKind MEMBER PluginKind)
    Q_PROPERTY(bool HasOptions MEMBER HasOptions)
    Q_PROPERTY(bool PlaceOnToolbar MEMBER PlaceOnToolbar)
    Q_PROPERTY(bool Active MEMBER Active)
    Q_PROPERTY(bool UnloadAfterExecute MEMBER UnloadAfterExecute)
    Q_PROPERTY(bool DeleteOnRestart MEMBER DeleteOnRestart)
    Q_PROPERTY(QString MenuPath MEMBER MenuPath)
public:
    using TCollectionItem::TCollectionItem;
    // Frees the library when it is loaded.
    ~TMyPluginRegistration() override;

    bool IsCommonTool = false;
    bool PlaceOnToolbar = false;
    bool UnloadAfterExecute = false;
    bool DeleteOnRestart = false;
    bool HasOptions = false;
    // The library passed its last check; inactive plugins get no buttons, options items or pages.
    bool Active = false;
    // In the manager's menu images; -1 none.
    int ImageIndex = -1;
    QString PluginName;
    QString Description;
    QString MenuCaption;
    QString OptionsMenuCaption;
    // The library's absolute path as registered (compared case-sensitively).
    QString PathTo;
    // The loaded library (a dlopen handle), nullptr when not loaded.
    void *Module = nullptr;
    // The pages made for it in object windows (not owned).
    QList<QPointer<QWidget>> Pages;
    // The loaded library's entry points; nullptr when not loaded or not exported.
    TPluginControlsProc CreateControls = nullptr;
    TPluginControlsProc DestroyControls = nullptr;
    TPluginExecuteProc Execute = nullptr;
    TPluginOptionsExecuteProc OptionsExecute = nullptr;
    TPluginControlsProc RefreshControls = nullptr;
    // A set of TMyObjectEditor bits.
    quint8 PluginObjectEditors = 0;
    quint16 PluginKind = 0;
    TShortCut MenuShortCut = 0;
    TShortCut OptionsMenuShortCut = 0;
    // The folders of its menu node from the top, joined by "\"; empty at the top.
    QString MenuPath;

    bool HasObjectEditor(TMyObjectEditor Editor) const
    {
        return (PluginObjectEditors & TIDEWELL_OBJECT_EDITOR_BIT(Editor)) != 0;
    }
    // Every field, the library handle and the pages included.
    void Assign(const TPersistent *Source) override;

    PluginSets::TMyObjectEditors StoredObjectEditors() const
    {
        return PluginSets::TMyObjectEditors::fromInt(PluginObjectEditors);
    }
    void SetStoredObjectEditors(PluginSets::TMyObjectEditors Value) { PluginObjectEditors = quint8(Value.toInt()); }

    // Frees the library and forgets its entry points.
    void FreeModule();
};

class TMyPluginRegistrations : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    TMyPluginRegistrations() : TCollection(ItemClass<TMyPluginRegistration>()) {}
    TMyPluginRegistration *AddRegistration() { return static_cast<TMyPluginRegistration *>(Add()); }
    TMyPluginRegistration *GetRegistration(int Index) const
    {
        return static_cast<TMyPluginRegistration *>(Items(Index));
    }
    // The first registration of exactly that path, else -1.
    int IndexOfPath(const QString &FileName) const;
};

// The context a plugin call or a plugin item carries: the record the plugin reads and the copy
// of the object name it points to.
struct THostPluginContext {
    TPluginContext Record{};
    QByteArray ObjectName;

    QWidget *Window() const { return static_cast<QWidget *>(Record.Window); }
    TMyPluginRegistration *Registration() const { return static_cast<TMyPluginRegistration *>(Record.Registration); }
};

// The program's plugin host.
class TMyPluginManager : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TMyPluginRegistrations *Items READ GetItems)
public:
    TMyPluginManager();
    // Removes every registration as RemovePlugin does, last to first, then frees the tree.
    ~TMyPluginManager() override;

    // The callback table handed to every call that takes one; word 0 is the main window.
    TPluginProcs Procs{};
    // The menu images (not owned), nullptr until the main window sets them.
    TCustomImageList *Images = nullptr;
    TMyPluginRegistrations Items;
    TMyPluginRegistrations *GetItems() { return &Items; }
    TsohoMemoryTree *MenuTree() const { return m_menuTree.get(); }
    TMyPluginRegistration *Registration(int Index) const { return Items.GetRegistration(Index); }
    int IndexOf(const TMyPluginRegistration *Registration) const { return Items.IndexOf(Registration); }

    // ---- registration ----
    // Registers a library: False (with a message, unless the file does not exist) when it cannot
    // be loaded or is not a plugin.
    bool AddPlugin(const QString &FileName);
    bool IsRegistered(const QString &FileName) const { return Items.IndexOfPath(FileName) != -1; }
    // Whether the registration's library still loads and is a plugin; reloads its image.
    bool ValidatePlugin(int Index);
    // Adds the library's image to Images and sets the registration's ImageIndex.
    void LoadPluginImage(void *Module, int Index);
    // A controls plugin or one that stays loaded is only marked DeleteOnRestart; any other is
    // freed, taken out of the menu tree and deleted.
    void RemovePlugin(int Index);
    void RemoveRegistration(TMyPluginRegistration *Registration);
    void RemoveAllPlugins();
    // Under PLUGINS_KEY. Loading drops the registrations marked DeleteOnRestart, checks the
    // others and places them in the menu tree; a stored value of the wrong type ends it with the
    // storage's exception.
    void SaveToRegistry();
    void LoadFromRegistry();

    // ---- the menu tree ----
    void PlaceInMenuTree(TMyPluginRegistration *Registration);
    // Parent's child folder captioned Item->Caption (case-sensitive); made, taking Item over,
    // when missing (Item is freed otherwise).
    TsohoTreeNode *GetFolderNode(TsohoTreeNode *Parent, TMyPluginTreeItem *Item);
    // The folders above Node from the top, joined by "\".
    QString GetMenuPath(const TsohoTreeNode *Node) const;
    // Node or the first node below it (depth first) of Registration, else nullptr.
    TsohoTreeNode *FindRegistrationNode(TsohoTreeNode *Node, const TMyPluginRegistration *Registration) const;

    // ---- running ----
    bool LoadPlugin(int Index);
    bool ExecutePlugin(QWidget *Window, int DBIndex, const QString &ObjectName, int Index);
    bool ExecutePluginOptions(int Index);
    std::unique_ptr<THostPluginContext> NewPluginContext(QWidget *Window, int DBIndex, const QString &ObjectName,
                                                         TMyPluginRegistration *Registration) const;

    // ---- the entries of a window ----
    void UpdatePluginMenus(QWidget *Window, int DBIndex, const QString &ObjectName, TBarSubItem *SubMenu,
                           TBar *ToolBar, QTabWidget *PageControl, TMyObjectEditor ObjectKind, bool IsCommonTool);
    void BuildPluginMenu(QWidget *Window, int DBIndex, const QString &ObjectName, TBarSubItem *SubMenu,
                         bool IsCommonTool);
    void AddObjectMenuItems(QWidget *Window, int DBIndex, const QString &ObjectName, TBar *ToolBar,
                            TMyObjectEditor ObjectKind, bool IsCommonTool);
    void BuildOptionsMenu(TBarManager *Owner, TBarSubItem *SubMenu);
    void RemovePluginPopupItems(TBar *ToolBar);
    void RemovePluginBarItems(TBarSubItem *SubMenu);
    void CreatePluginControls(QWidget *Window, int DBIndex, const QString &ObjectName, TMyObjectEditor ObjectKind,
                              QTabWidget *PageControl);
    void RefreshPluginControls(QWidget *Window, int DBIndex, const QString &ObjectName, TMyObjectEditor ObjectKind,
                               QWidget *Page);
    void DestroyPluginControls(QWidget *Window, int DBIndex, const QString &ObjectName, TMyObjectEditor ObjectKind,
                               QWidget *Page);
    void PluginItemClick(TBarItem *Sender);
    void OptionsItemClick(TBarItem *Sender);

private:
    void addMenuNode(QWidget *Window, int DBIndex, const QString &ObjectName, TBarSubItem *Parent,
                     const TsohoTreeNode *Node);
    void freeTreeNodeData(TsohoTreeNode *Node);
    // Gives the item the registration's image; False when there is none to show.
    bool applyImage(TBarItem *Item, int ImageIndex) const;

    std::unique_ptr<TsohoMemoryTree> m_menuTree;
};

// The program's plugin host (made at start, freed at the end), which the items' clicks reach;
// nullptr when there is none. The first manager made becomes it unless one is set.
TMyPluginManager *PluginManager();
void SetPluginManager(TMyPluginManager *Manager);
// Makes the program's plugin host and installs its openers; frees it again.
void CreatePluginManager();
void FreePluginManager();

// The item name prefix of the manager's menu items and buttons.
inline constexpr char PLUGIN_ITEM_PREFIX[] = "Twplugin_";
// "Twplugin_" and the first number from 1 that no object under Window is named with.
QString GetFreeComponentName(const QObject *Window, const QString &Prefix);
// The context a plugin item carries, nullptr for another item.
THostPluginContext *PluginItemContext(const TBarItem *Item);
