// The plugin entries of the program's windows: the Plugins submenu and toolbar buttons of the
// main window, the Options items, the buttons and pages of object windows, and the openers
// through which the main window and the database-bound windows reach them.
#include "shell/PluginManager.h"
#include "shell/PluginProcs.h"

#include "kit/KitImages.h"
#include "platform/bars/Bars.h"
#include "shell/DBDependF.h"
#include "shell/FormHost.h"
#include "shell/ImagesDm.h"
#include "shell/ShellOpeners.h"

#include <QTabWidget>

namespace {

// A menu item or button of the manager: it owns the context its click hands to the plugin.
class TPluginBarButton : public TBarButton
{
public:
    // Takes the context over; it is freed with the button, so the record and object name a plugin
    // reads last as long as the item that was clicked.
    TPluginBarButton(TBarManager *Manager, const QString &Name, std::unique_ptr<THostPluginContext> Context)
        : TBarButton(Manager, Name), m_context(std::move(Context))
    {
    }
    THostPluginContext *Context() const { return m_context.get(); }

private:
    std::unique_ptr<THostPluginContext> m_context;
};

// Items are told apart by the name prefix alone, so folder submenus count as well as buttons. An
// item added without the prefix would survive each rebuild of the menu.
bool isPluginItem(const QAction *Item)
{
    return Item && Item->objectName().startsWith(QLatin1String(PLUGIN_ITEM_PREFIX));
}

// Frees the manager's items inside a folder submenu before the folder itself goes.
void freePluginSubItems(TBarSubItem *SubMenu)
{
    TBarItemLinks &links = SubMenu->ItemLinks();
    // Runs from the end, because deleting a link moves the later ones down by one.
    for (int i = links.Count() - 1; i >= 0; --i) {
        QAction *item = links.Item(i);
        if (!isPluginItem(item))
            continue;
        // The link goes before the item does, so the list does not hold a pointer to a deleted
        // item while nested folders are emptied.
        links.Delete(i);
        if (auto *nested = dynamic_cast<TBarSubItem *>(item))
            freePluginSubItems(nested);
        delete item;
    }
}

// The manager is looked up at the click and not stored in the item, so a click that comes when
// there is no manager does nothing.
void pluginItemClicked(TBarItem *Sender)
{
    if (TMyPluginManager *manager = PluginManager())
        manager->PluginItemClick(Sender);
}

void optionsItemClicked(TBarItem *Sender)
{
    if (TMyPluginManager *manager = PluginManager())
        manager->OptionsItemClick(Sender);
}

// Windows give their kind as a plain number. One outside oeNone to oeForeignKey, such as -1,
// becomes oeNone, which keeps the bit test in HasObjectEditor within the known kinds.
TMyObjectEditor objectKind(int Kind)
{
    return Kind >= oeNone && Kind <= oeForeignKey ? TMyObjectEditor(Kind) : oeNone;
}

} // namespace

QString GetFreeComponentName(const QObject *Window, const QString &Prefix)
{
    // Gaps are filled: with numbers 1 and 3 taken the answer is 2. The name is not reserved, so
    // the caller has to make its object before asking again. Without a Window the first number is
    // taken at once.
    for (int n = 1;; ++n) {
        const QString name = Prefix + QString::number(n);
        if (!Window || !Window->findChild<QObject *>(name))
            return name;
    }
}

THostPluginContext *PluginItemContext(const TBarItem *Item)
{
    // The cast answers nullptr for a null item, for a folder submenu and for items of the window
    // itself, so callers need only one test.
    const auto *button = dynamic_cast<const TPluginBarButton *>(Item);
    return button ? button->Context() : nullptr;
}

// Clears the old entries first and then builds new ones, so it can be called again whenever the
// plugins or the window's object change. Each target may be nullptr and its part is then skipped:
// object windows pass no SubMenu and the main window passes no PageControl.
void TMyPluginManager::UpdatePluginMenus(QWidget *Window, int DBIndex, const QString &ObjectName,
                                         TBarSubItem *SubMenu, TBar *ToolBar, QTabWidget *PageControl,
                                         TMyObjectEditor ObjectKind, bool IsCommonTool)
{
    RemovePluginBarItems(SubMenu);
    RemovePluginPopupItems(ToolBar);
    if (PageControl) {
        // Backwards, since a destroyed page leaves the tab widget and shifts those after it. Pages
        // that no plugin registered are passed through untouched.
        for (int i = PageControl->count() - 1; i >= 0; --i)
            DestroyPluginControls(Window, DBIndex, ObjectName, ObjectKind, PageControl->widget(i));
    }
    BuildPluginMenu(Window, DBIndex, ObjectName, SubMenu, IsCommonTool);
    AddObjectMenuItems(Window, DBIndex, ObjectName, ToolBar, ObjectKind, IsCommonTool);
    CreatePluginControls(Window, DBIndex, ObjectName, ObjectKind, PageControl);
}

void TMyPluginManager::BuildPluginMenu(QWidget *Window, int DBIndex, const QString &ObjectName,
                                       TBarSubItem *SubMenu, bool IsCommonTool)
{
    // The tree is shown just for the common tools' menu; object windows pass False here and get
    // toolbar buttons and pages instead.
    if (!IsCommonTool || !SubMenu)
        return;
    const TsohoTreeNode *root = m_menuTree->Root();
    for (int i = 0; i < root->ChildCount(); ++i)
        addMenuNode(Window, DBIndex, ObjectName, SubMenu, root->Child(i));
}

// Walks the tree depth first. A plugin whose MenuPath is "A\B" ends up as a button in submenu B,
// which sits in submenu A. A node without data is skipped together with what is below it.
void TMyPluginManager::addMenuNode(QWidget *Window, int DBIndex, const QString &ObjectName, TBarSubItem *Parent,
                                   const TsohoTreeNode *Node)
{
    const TMyPluginTreeItem *data = TreeItem(Node);
    if (!data)
        return;
    const QString name = GetFreeComponentName(Window, QLatin1String(PLUGIN_ITEM_PREFIX));
    if (data->IsFolder) {
        auto *folder = new TBarSubItem(Parent->Manager(), name);
        folder->SetCaption(data->Caption);
        // The folder is linked before its children are made, so the recursion works on a submenu
        // that already has its place.
        Parent->ItemLinks().Add(folder);
        for (int i = 0; i < Node->ChildCount(); ++i)
            addMenuNode(Window, DBIndex, ObjectName, folder, Node->Child(i));
        return;
    }
    // Inactive plugins keep their menu entry; the click then does nothing.
    TMyPluginRegistration *registration = data->Registration;
    // Every button gets its own context with its own copy of the object name, so a later rebuild
    // for another object cannot change what this one passes on.
    auto *item = new TPluginBarButton(Parent->Manager(), name,
                                      NewPluginContext(Window, DBIndex, ObjectName, registration));
    item->SetCaption(registration->MenuCaption);
    item->SetShortCut(ShortCutToKeySequence(registration->MenuShortCut));
    item->OnClick = pluginItemClicked;
    applyImage(item, registration->ImageIndex);
    Parent->ItemLinks().Add(item);
}

bool TMyPluginManager::applyImage(TBarItem *Item, int ImageIndex) const
{
    Item->SetImageIndex(ImageIndex);
    // Images may be unset or shorter than the stored index, so the index is checked before the
    // picture is fetched; False lets the caller fall back to a caption.
    if (ImageIndex < 0 || !Images || ImageIndex >= Images->Count())
        return false;
    // Bars whose manager shows other images (or none) get the plugin's picture as the item's own.
    if (Item->Manager()->Images() != static_cast<IImageSource *>(Images))
        Item->SetGlyph(Images->GetImage(ImageIndex));
    return true;
}

void TMyPluginManager::AddObjectMenuItems(QWidget *Window, int DBIndex, const QString &ObjectName, TBar *ToolBar,
                                          TMyObjectEditor ObjectKind, bool IsCommonTool)
{
    if (!ToolBar)
        return;
    for (int i = 0; i < Items.Count(); ++i) {
        TMyPluginRegistration *registration = Registration(i);
        // The main window asks with oeNone and IsCommonTool set, so a common tool needs the oeNone
        // bit to get a button there. A table window asks with oeTable and finds the tools that
        // carry that bit and are not common.
        if (!registration->Active || !registration->PlaceOnToolbar || registration->IsCommonTool != IsCommonTool ||
            !registration->HasObjectEditor(ObjectKind) || registration->PluginKind != TIDEWELL_PLUGIN_KIND_TOOL)
            continue;
        auto *button = new TPluginBarButton(ToolBar->Manager(),
                                            GetFreeComponentName(Window, QLatin1String(PLUGIN_ITEM_PREFIX)),
                                            NewPluginContext(Window, DBIndex, ObjectName, registration));
        button->OnClick = pluginItemClicked;
        // The caption's accelerator marks are dropped for the hint: "&Export" is shown as
        // "Export".
        const QString hint = QString(registration->MenuCaption).remove(QLatin1Char('&'));
        button->SetHint(hint);
        ToolBar->ItemLinks().Add(button);
        // A button is its image; one without an image would show nothing at all, so it shows
        // its hint instead.
        if (!applyImage(button, registration->ImageIndex))
            button->SetCaption(hint);
    }
}

void TMyPluginManager::BuildOptionsMenu(TBarManager *Owner, TBarSubItem *SubMenu)
{
    if (!SubMenu)
        return;
    if (!Owner)
        Owner = SubMenu->Manager();
    bool first = true;
    for (int i = 0; i < Items.Count(); ++i) {
        TMyPluginRegistration *registration = Registration(i);
        if (!registration->Active || !registration->HasOptions)
            continue;
        // Named by registration index, so skipped plugins leave gaps: with options in
        // registrations 0 and 2 the names end in 0 and 2. The context has no window and no
        // database, as options belong to the plugin and not to an object.
        auto *item = new TPluginBarButton(Owner, QLatin1String(PLUGIN_ITEM_PREFIX) + QString::number(i),
                                          NewPluginContext(nullptr, -1, QString(), registration));
        item->SetShortCut(ShortCutToKeySequence(registration->OptionsMenuShortCut));
        item->SetCaption(registration->OptionsMenuCaption);
        item->OnClick = optionsItemClicked;
        // The flag is cleared when an item is added and not by index, so it marks the first item
        // shown even if registration 0 is skipped.
        SubMenu->ItemLinks().Add(item, first);
        first = false;
    }
}

void TMyPluginManager::RemovePluginPopupItems(TBar *ToolBar)
{
    if (!ToolBar)
        return;
    TBarItemLinks &links = ToolBar->ItemLinks();
    // Goes from the end, so that an item leaving the bar moves none that is still to be looked at.
    for (int i = links.Count() - 1; i >= 0; --i) {
        QAction *item = links.Item(i);
        if (isPluginItem(item))
            delete item;
    }
}

void TMyPluginManager::RemovePluginBarItems(TBarSubItem *SubMenu)
{
    if (SubMenu)
        freePluginSubItems(SubMenu);
}

void TMyPluginManager::CreatePluginControls(QWidget *Window, int DBIndex, const QString &ObjectName,
                                            TMyObjectEditor ObjectKind, QTabWidget *PageControl)
{
    if (!PageControl)
        return;
    for (int i = 0; i < Items.Count(); ++i) {
        TMyPluginRegistration *registration = Registration(i);
        if (!registration->Active || !registration->HasObjectEditor(ObjectKind) ||
            registration->PluginKind != TIDEWELL_PLUGIN_KIND_CONTROLS)
            continue;
        // A library that does not load still gets its page, which stays empty.
        LoadPlugin(i);
        auto *page = new QWidget(PageControl);
        PageControl->addTab(page, registration->MenuCaption);
        // Noted before the plugin is called: refreshing and destroying find the owner of a page
        // through this list.
        registration->Pages.append(page);
        if (registration->CreateControls) {
            // The context lives only for this call, so a plugin has to copy what it wants to keep
            // from the record.
            const auto context = NewPluginContext(Window, DBIndex, ObjectName, registration);
            registration->CreateControls(&context->Record, &Procs, page);
        }
    }
}

void TMyPluginManager::RefreshPluginControls(QWidget *Window, int DBIndex, const QString &ObjectName,
                                             TMyObjectEditor ObjectKind, QWidget *Page)
{
    if (!Page)
        return;
    for (int i = 0; i < Items.Count(); ++i) {
        TMyPluginRegistration *registration = Registration(i);
        // The Pages test picks the plugin that owns this page; others of the same kind are left
        // alone.
        if (!registration->Active || !registration->HasObjectEditor(ObjectKind) ||
            registration->PluginKind != TIDEWELL_PLUGIN_KIND_CONTROLS || !registration->Pages.contains(Page))
            continue;
        // The entry points are nullptr while the library is not loaded, so it is loaded before
        // RefreshControls is tested.
        LoadPlugin(i);
        if (registration->RefreshControls) {
            const auto context = NewPluginContext(Window, DBIndex, ObjectName, registration);
            registration->RefreshControls(&context->Record, &Procs, Page);
        }
    }
}

void TMyPluginManager::DestroyPluginControls(QWidget *Window, int DBIndex, const QString &ObjectName,
                                             TMyObjectEditor ObjectKind, QWidget *Page)
{
    if (!Page)
        return;
    for (int i = 0; i < Items.Count(); ++i) {
        TMyPluginRegistration *registration = Registration(i);
        // Active is not asked for here, unlike on creation and refresh: a plugin that became
        // inactive after its page was made must still have the page taken down.
        if (!registration->HasObjectEditor(ObjectKind) || registration->PluginKind != TIDEWELL_PLUGIN_KIND_CONTROLS ||
            !registration->Pages.contains(Page))
            continue;
        LoadPlugin(i);
        if (registration->DestroyControls) {
            const auto context = NewPluginContext(Window, DBIndex, ObjectName, registration);
            registration->DestroyControls(&context->Record, &Procs, Page);
        }
        // Taken out while the pointer still matches; after the delete the entry would be a null
        // QPointer that no search for the page finds.
        registration->Pages.removeAll(Page);
        // Deleting the page also removes its tab, as QTabWidget drops pages that go away. The loop
        // has to end here, since Page no longer points to anything.
        delete Page;
        return;
    }
}

void TMyPluginManager::PluginItemClick(TBarItem *Sender)
{
    const THostPluginContext *context = PluginItemContext(Sender);
    if (!context)
        return;
    // The item may go while the plugin runs (a window rebuilding its entries): keep what the
    // call needs.
    QPointer<QWidget> window = context->Window();
    const int dbIndex = context->Record.DBIndex;
    const QString objectName = QString::fromUtf8(context->ObjectName);
    ExecutePlugin(window, dbIndex, objectName, IndexOf(context->Registration()));
}

void TMyPluginManager::OptionsItemClick(TBarItem *Sender)
{
    if (const THostPluginContext *context = PluginItemContext(Sender))
        ExecutePluginOptions(IndexOf(context->Registration()));
}

// ---- the program's instance and its openers ----

namespace {

std::unique_ptr<TMyPluginManager> gProgramManager;

// Each opener fetches the manager when it is called and does nothing without one, so the openers
// hold no pointer to it.
void installOpeners()
{
    TShellOpeners &openers = ShellOpeners();
    openers.LoadPlugins = [] {
        TMyPluginManager *manager = PluginManager();
        if (!manager)
            return;
        IMainFormHost *host = MainFormHost();
        // The main window and the images are set before the registrations are loaded, because
        // loading checks the libraries and fetches their images.
        manager->Procs.Words[TIDEWELL_PLUGIN_APPLICATION_WORD] = host ? host->MainForm() : nullptr;
        manager->Images = dmImages ? dmImages->MenuImages : nullptr;
        manager->LoadFromRegistry();
    };
    openers.BuildMainPluginMenus = [](QWidget *Window, TBarSubItem *PluginsMenu, TBar *ToolBar,
                                      TBarSubItem *OptionsMenu) {
        TMyPluginManager *manager = PluginManager();
        if (!manager)
            return 0;
        // UpdatePluginMenus clears only the Plugins menu and the toolbar, so the Options items are
        // removed here or they would appear twice after a second build.
        manager->RemovePluginBarItems(OptionsMenu);
        manager->UpdatePluginMenus(Window, -1, QString(), PluginsMenu, ToolBar, nullptr, oeNone, true);
        manager->BuildOptionsMenu(OptionsMenu ? OptionsMenu->Manager() : nullptr, OptionsMenu);
        // The number of top-level entries, folders included; 0 tells the caller that the Plugins
        // menu is empty.
        return manager->MenuTree()->Root()->ChildCount();
    };
    openers.AddPluginItems = [](TfmDBDepend *Window) {
        if (TMyPluginManager *manager = PluginManager())
            manager->UpdatePluginMenus(Window, Window->DatabaseIndex(), Window->GetObjectName(), nullptr,
                                       Window->GetToolBar(), Window->PluginPageControl(),
                                       objectKind(Window->PluginObjectKindShown()), false);
    };
    openers.RemovePluginItems = [](TfmDBDepend *Window) {
        TMyPluginManager *manager = PluginManager();
        if (!manager)
            return;
        // Same clearing as in UpdatePluginMenus, without building anything new.
        manager->RemovePluginPopupItems(Window->GetToolBar());
        if (QTabWidget *pages = Window->PluginPageControl()) {
            for (int i = pages->count() - 1; i >= 0; --i)
                manager->DestroyPluginControls(Window, Window->DatabaseIndex(), Window->GetObjectName(),
                                               objectKind(Window->PluginObjectKindShown()), pages->widget(i));
        }
    };
    openers.RefreshPluginControls = [](TfmDBDepend *Window) {
        TMyPluginManager *manager = PluginManager();
        QTabWidget *pages = Window->PluginPageControl();
        // Only the page in front is refreshed, and only while the window has a database.
        if (!manager || !Window->GetDatabase() || !pages || !pages->currentWidget())
            return;
        manager->RefreshPluginControls(Window, Window->DatabaseIndex(), Window->GetObjectName(),
                                       objectKind(Window->GetPluginObjectKind()), pages->currentWidget());
    };
}

} // namespace

// A second call changes nothing. The manager is set explicitly, so it takes over even when another
// one was made earlier.
void CreatePluginManager()
{
    if (gProgramManager)
        return;
    gProgramManager = std::make_unique<TMyPluginManager>();
    SetPluginManager(gProgramManager.get());
    installOpeners();
}

// The openers go first, so no window can reach the manager while it is being taken down. The
// objects follow last, because libraries may still call back while the manager frees them.
void FreePluginManager()
{
    TShellOpeners &openers = ShellOpeners();
    openers.LoadPlugins = nullptr;
    openers.BuildMainPluginMenus = nullptr;
    openers.AddPluginItems = nullptr;
    openers.RemovePluginItems = nullptr;
    openers.RefreshPluginControls = nullptr;
    gProgramManager.reset();
    // What plugins left behind goes with the host.
    FreePluginObjects();
}
