/*
 * Keeps the registered plugin libraries, runs their exports and arranges the common tools in a
 * menu tree. A registration holds the library's path and the data copied from its information
 * record, and while the library is loaded, its handle in Module and the entry points resolved from
 * it. AddPlugin and LoadFromRegistry open a library just long enough to check it and take its
 * image, while running a plugin or its options goes through LoadPlugin, which keeps the handle.
 * Tree nodes point at registrations without owning them, so a node has to go before its
 * registration does.
 */
#include "shell/PluginManager.h"

#include "kit/KitImages.h"
#include "kit/SoUtils.h"
#include "kit/SohoMessageDlg.h"
#include "model/StoringClasses.h"
#include "shell/LocalizedMessage.h"
#include "shell/PluginProcs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <climits>
#include <dlfcn.h>

namespace {

// Not owned here. The first manager constructed takes the slot, and its destructor empties it only
// if it still holds that manager.
TMyPluginManager *gManager = nullptr;

// Only an absolute path is opened: a bare name would be searched along the library path and a
// relative one against the working folder. The library stays mapped after dlclose, so a window
// or object a plugin left with Qt never points into unmapped code.
void *openLibrary(const QString &Path)
{
    if (Path.isEmpty() || !QDir::isAbsolutePath(Path))
        return nullptr;
    // A library stays known by its path after it was freed: a file that is gone no longer loads.
    if (!QFileInfo(Path).isFile())
        return nullptr;
    // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails the open
    // here and not in the middle of a plugin call. RTLD_LOCAL keeps a plugin's exports out of the
    // lookup of libraries loaded later, which matters because the plugins all export the same
    // names.
    return ::dlopen(QFile::encodeName(Path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

// Gives back one reference. dlopen counts its opens, so another registration holding the same
// library keeps a valid handle.
void closeLibrary(void *Module)
{
    if (Module)
        ::dlclose(Module);
}

// Null when the library lacks the export. The caller must name the Proc type that matches the
// export, as the cast checks nothing.
template <class Proc>
Proc symbol(void *Module, const char *Name)
{
    return reinterpret_cast<Proc>(::dlsym(Module, Name));
}

// The host's defaults, written into the buffer before the plugin fills it.
TPluginInfo defaultInfo()
{
    // The braces zero the fields not set below, so a string the plugin leaves alone stays null and
    // AbiVersion stays 0 until the plugin writes it.
    TPluginInfo info{};
    info.IsCommonTool = 1;
    info.PlaceOnToolbar = 1;
    info.UnloadAfterExecute = 1;
    return info;
}

// Copies the characters, so the result does not depend on the plugin's memory. Null becomes a null
// QString.
QString text(const char *Value)
{
    return Value ? QString::fromUtf8(Value) : QString();
}

// Whether the library is a plugin of this interface: the three required exports, and an
// information record that names this interface version. Info receives what the plugin filled.
bool isPluginLibrary(void *Module, TPluginInfo *Info)
{
    auto getInfo = symbol<TGetPluginInfoProc>(Module, "get_plugin_info");
    if (!getInfo || !symbol<TPluginExecuteProc>(Module, "plugin_execute") ||
        !symbol<TPluginOptionsExecuteProc>(Module, "plugin_options_execute"))
        return false;
    // The plugin overwrites only what it cares about; a field it skips keeps the host's default.
    TPluginInfo info = defaultInfo();
    getInfo(&info);
    // Handed out before the version test, so the record means something only when the result is
    // true.
    if (Info)
        *Info = info;
    return info.AbiVersion == TIDEWELL_PLUGIN_ABI_VERSION;
}

} // namespace

// ---- TMyPluginRegistration ----

TMyPluginRegistration::~TMyPluginRegistration()
{
    FreeModule();
}

// The entry points are cleared together with the handle, because the run methods test only Module
// before they call through them. Calling this again, or on a registration that was not loaded,
// does nothing more.
void TMyPluginRegistration::FreeModule()
{
    closeLibrary(Module);
    Module = nullptr;
    CreateControls = nullptr;
    DestroyControls = nullptr;
    Execute = nullptr;
    OptionsExecute = nullptr;
    RefreshControls = nullptr;
}

void TMyPluginRegistration::Assign(const TPersistent *Source)
{
    // A source of another type is left to the base class to handle.
    const auto *source = dynamic_cast<const TMyPluginRegistration *>(Source);
    if (!source) {
        TCollectionItem::Assign(Source);
        return;
    }
    // The plain values and entry points are copied as they are; only the library handle below
    // needs a reference count of its own.
    IsCommonTool = source->IsCommonTool;
    PlaceOnToolbar = source->PlaceOnToolbar;
    UnloadAfterExecute = source->UnloadAfterExecute;
    DeleteOnRestart = source->DeleteOnRestart;
    HasOptions = source->HasOptions;
    Active = source->Active;
    ImageIndex = source->ImageIndex;
    PluginName = source->PluginName;
    Description = source->Description;
    MenuCaption = source->MenuCaption;
    OptionsMenuCaption = source->OptionsMenuCaption;
    PathTo = source->PathTo;
    Pages = source->Pages;
    CreateControls = source->CreateControls;
    DestroyControls = source->DestroyControls;
    Execute = source->Execute;
    OptionsExecute = source->OptionsExecute;
    RefreshControls = source->RefreshControls;
    PluginObjectEditors = source->PluginObjectEditors;
    PluginKind = source->PluginKind;
    MenuShortCut = source->MenuShortCut;
    OptionsMenuShortCut = source->OptionsMenuShortCut;
    MenuPath = source->MenuPath;
    // Both registrations free what they hold: the copy takes a reference of its own.
    if (Module != source->Module) {
        // The old reference goes first. Opening the source's path again raises dlopen's count, so
        // either registration can call FreeModule without taking the library from the other. With
        // equal handles, two nulls included, nothing is opened or closed.
        closeLibrary(Module);
        Module = source->Module ? openLibrary(source->PathTo) : nullptr;
    }
}

// Compares the text exactly as stored: two spellings of one file's path count as different
// plugins. Returns the first match, or -1.
int TMyPluginRegistrations::IndexOfPath(const QString &FileName) const
{
    for (int i = 0; i < Count(); ++i) {
        if (GetRegistration(i)->PathTo == FileName)
            return i;
    }
    return -1;
}

// ---- TMyPluginManager ----

TMyPluginManager::TMyPluginManager() : m_menuTree(std::make_unique<TsohoMemoryTree>())
{
    if (!gManager)
        gManager = this;
    // The tree calls this for each node it frees, and that is where the item allocated in
    // PlaceInMenuTree is deleted. It captures this, so the tree must be emptied while the manager
    // is still alive.
    m_menuTree->OnFreeNode = [this](TsohoMemoryTree *, TsohoTreeNode *Node) { freeTreeNodeData(Node); };
    FillPluginProcs(Procs);
}

TMyPluginManager::~TMyPluginManager()
{
    // Entries RemovePlugin only marks are still in Items afterwards. The tree is therefore cleared
    // next, while the registrations its nodes point to exist, and Items.Clear then destroys what
    // is left, each destructor closing its own library.
    RemoveAllPlugins();
    m_menuTree->Clear();
    m_menuTree.reset();
    Items.Clear();
    if (gManager == this)
        gManager = nullptr;
}

// Registers the library and leaves it closed; LoadPlugin opens it again for the first run. A
// missing file returns false silently, while a library that cannot be opened or is no plugin also
// shows an error box. The registration is created only after both checks, so a failure leaves
// Items unchanged.
bool TMyPluginManager::AddPlugin(const QString &FileName)
{
    if (!IsExistingFile(FileName))
        return false;
    void *module = openLibrary(FileName);
    if (!module) {
        ShowErrorBox(GetLocalizedMessage(QStringLiteral("sUnableToLoadPlugin"), QStringLiteral("Unable to load plugin!")));
        return false;
    }
    TPluginInfo info{};
    if (!isPluginLibrary(module, &info)) {
        closeLibrary(module);
        ShowErrorBox(GetLocalizedMessage(QStringLiteral("sNotPlugin"),
                                         QStringLiteral("This library is not Tidewell Plugin!")));
        return false;
    }
    TMyPluginRegistration *registration = Items.AddRegistration();
    registration->PathTo = FileName;
    // The record's strings belong to the plugin, so they are copied while the library is still
    // open.
    registration->PluginName = text(info.PluginName);
    registration->Description = text(info.Description);
    registration->MenuCaption = text(info.MenuCaption);
    registration->OptionsMenuCaption = text(info.OptionsMenuCaption);
    registration->IsCommonTool = info.IsCommonTool != 0;
    registration->PluginObjectEditors = info.PluginObjectEditors;
    registration->MenuShortCut = info.MenuShortCut;
    registration->OptionsMenuShortCut = info.OptionsMenuShortCut;
    registration->PluginKind = info.PluginKind;
    registration->HasOptions = info.HasOptions != 0;
    registration->PlaceOnToolbar = info.PlaceOnToolbar != 0;
    registration->UnloadAfterExecute = info.UnloadAfterExecute != 0;
    // A controls plugin keeps its library while it has pages and is never a menu entry.
    if (registration->PluginKind == TIDEWELL_PLUGIN_KIND_CONTROLS) {
        registration->IsCommonTool = false;
        registration->UnloadAfterExecute = false;
    }
    registration->Active = true;
    registration->DeleteOnRestart = false;
    registration->Pages.clear();
    // LoadPluginImage sets the index only when it succeeds, so -1 remains for a plugin without a
    // usable image.
    registration->ImageIndex = -1;
    LoadPluginImage(module, Items.Count() - 1);
    closeLibrary(module);
    return true;
}

// Opens the library for the check and closes it again without touching the registration's Module.
// Shows no message; a valid plugin also gets its image loaded.
bool TMyPluginManager::ValidatePlugin(int Index)
{
    TMyPluginRegistration *registration = Registration(Index);
    void *module = openLibrary(registration->PathTo);
    if (!module)
        return false;
    const bool isPlugin = isPluginLibrary(module, nullptr);
    if (isPlugin)
        LoadPluginImage(module, Index);
    closeLibrary(module);
    return isPlugin;
}

// Appends the plugin's image to the shared list and records its position in the registration. The
// image is optional: without an image list, the export or decodable bytes it returns early and
// ImageIndex keeps its former value. Module must be open, as both the export and the bytes it
// returns come from the library.
void TMyPluginManager::LoadPluginImage(void *Module, int Index)
{
    if (!Images || !Module)
        return;
    auto getImage = symbol<TGetPluginImageProc>(Module, "get_plugin_image");
    if (!getImage)
        return;
    size_t size = 0;
    const unsigned char *bytes = getImage(&size);
    if (!bytes || size == 0)
        return;
    // The length is capped before the cast, since a larger size_t would not fit an int.
    const QImage image = QImage::fromData(bytes, int(qMin<size_t>(size, size_t(INT_MAX))));
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return;
    // The image is stretched to the list's size without keeping its proportions. For a 16 by 16
    // list, a 32 by 16 image is squeezed to half its width.
    const QImage fitted = image.size() == QSize(Images->Width(), Images->Height())
                              ? image
                              : image.scaled(Images->Width(), Images->Height(), Qt::IgnoreAspectRatio,
                                             Qt::FastTransformation);
    if (image.hasAlphaChannel()) {
        QImage mask(fitted.size(), QImage::Format_RGB32);
        const QImage argb = fitted.convertToFormat(QImage::Format_ARGB32);
        // The mask has one bit of meaning per pixel: white where the image is see-through, black
        // where it shows. Alpha 127 gives white and alpha 128 black, so soft edges become hard in
        // the mask.
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                mask.setPixel(x, y, qAlpha(argb.pixel(x, y)) < 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        Images->Add(argb, mask);
    } else {
        // Without an alpha channel the bottom left pixel names the transparent colour. It is read
        // from the unscaled image: for a height of 32 that is column 0, row 31.
        Images->AddMasked(fitted, QColor(image.pixel(0, image.height() - 1)));
    }
    Registration(Index)->ImageIndex = Images->Count() - 1;
}

// A controls plugin, or one that stays loaded after a run, is only marked here; its entry, library
// and menu node remain until the next LoadFromRegistry drops it. Other plugins go at once. Index
// must be valid, and after a real removal the later indexes shift down by one.
void TMyPluginManager::RemovePlugin(int Index)
{
    TMyPluginRegistration *registration = Registration(Index);
    if (registration->PluginKind == TIDEWELL_PLUGIN_KIND_CONTROLS || !registration->UnloadAfterExecute) {
        registration->DeleteOnRestart = true;
        return;
    }
    registration->FreeModule();
    // The node is found by the registration's address, so this has to come before Items.Delete
    // destroys the registration.
    if (registration->IsCommonTool)
        m_menuTree->DeleteNode(FindRegistrationNode(m_menuTree->Root(), registration));
    Items.Delete(Index);
}

void TMyPluginManager::RemoveRegistration(TMyPluginRegistration *Registration)
{
    if (!Registration)
        return;
    const int index = IndexOf(Registration);
    if (index >= 0)
        RemovePlugin(index);
}

void TMyPluginManager::RemoveAllPlugins()
{
    // Runs from the end, so deleting an entry does not shift those still to be visited.
    for (int i = Items.Count() - 1; i >= 0; --i)
        RemovePlugin(i);
}

void TMyPluginManager::SaveToRegistry()
{
    SaveObjectToRegistry(PublishedObject(this), HKEY_CURRENT_USER, QLatin1String(PLUGINS_KEY));
}

void TMyPluginManager::LoadFromRegistry()
{
    // The tree refers to the registrations the load replaces.
    m_menuTree->Clear();
    LoadObjectFromRegistry(PublishedObject(this), HKEY_CURRENT_USER, QLatin1String(PLUGINS_KEY));
    int i = 0;
    while (i < Items.Count()) {
        // After a delete the next entry moves into position i, so i stays. With entries A (marked)
        // and B, deleting A at 0 leaves B at 0 for the next pass.
        TMyPluginRegistration *registration = Registration(i);
        if (registration->DeleteOnRestart) {
            Items.Delete(i);
            continue;
        }
        // A plugin that fails the check stays registered and is still placed in the tree; only
        // Active tells the difference.
        registration->Active = ValidatePlugin(i);
        PlaceInMenuTree(registration);
        ++i;
    }
}

// ---- running ----

bool TMyPluginManager::LoadPlugin(int Index)
{
    TMyPluginRegistration *registration = Registration(Index);
    // Already loaded: returning here keeps one registration to one dlopen reference, which matches
    // the single close in FreeModule.
    if (registration->Module)
        return true;
    void *module = openLibrary(registration->PathTo);
    if (!module)
        return false;
    if (!isPluginLibrary(module, nullptr)) {
        closeLibrary(module);
        return false;
    }
    registration->Module = module;
    registration->Execute = symbol<TPluginExecuteProc>(module, "plugin_execute");
    registration->OptionsExecute = symbol<TPluginOptionsExecuteProc>(module, "plugin_options_execute");
    // The three control exports are optional and stay null when absent. The two above were already
    // required by isPluginLibrary, so they can be called without a test.
    registration->CreateControls = symbol<TPluginControlsProc>(module, "plugin_create_controls");
    registration->RefreshControls = symbol<TPluginControlsProc>(module, "plugin_refresh_controls");
    registration->DestroyControls = symbol<TPluginControlsProc>(module, "plugin_destroy_controls");
    return true;
}

std::unique_ptr<THostPluginContext> TMyPluginManager::NewPluginContext(QWidget *Window, int DBIndex,
                                                                       const QString &ObjectName,
                                                                       TMyPluginRegistration *Registration) const
{
    // Record.ObjectName points into the UTF-8 bytes held by the same context. The context must
    // therefore outlive the plugin call, and its ObjectName must not change after the pointer is
    // taken.
    auto context = std::make_unique<THostPluginContext>();
    context->ObjectName = ObjectName.toUtf8();
    context->Record.DBIndex = DBIndex;
    context->Record.ObjectName = context->ObjectName.constData();
    context->Record.Window = Window;
    context->Record.Registration = Registration;
    return context;
}

// True means the plugin was called, not that its work succeeded. An index out of range, or a
// library that does not load, gives false.
bool TMyPluginManager::ExecutePlugin(QWidget *Window, int DBIndex, const QString &ObjectName, int Index)
{
    if (Index < 0 || Index >= Items.Count())
        return false;
    TMyPluginRegistration *registration = Registration(Index);
    const auto context = NewPluginContext(Window, DBIndex, ObjectName, registration);
    if (registration->Module) {
        registration->Execute(&context->Record, &Procs);
        return true;
    }
    if (!LoadPlugin(Index))
        return false;
    registration->Execute(&context->Record, &Procs);
    // Only a run that loaded the library frees it, and only when the plugin asked for that.
    if (registration->UnloadAfterExecute)
        registration->FreeModule();
    return true;
}

// A library loaded here stays loaded, even with UnloadAfterExecute set. A later ExecutePlugin then
// finds Module filled and does not free it either.
bool TMyPluginManager::ExecutePluginOptions(int Index)
{
    if (Index < 0 || Index >= Items.Count())
        return false;
    TMyPluginRegistration *registration = Registration(Index);
    if (registration->Module) {
        registration->OptionsExecute(&Procs);
        return true;
    }
    const bool loaded = LoadPlugin(Index);
    if (loaded)
        registration->OptionsExecute(&Procs);
    return loaded;
}

// ---- the menu tree ----

void TMyPluginManager::PlaceInMenuTree(TMyPluginRegistration *Registration)
{
    if (!Registration || !Registration->IsCommonTool)
        return;
    TsohoTreeNode *node = m_menuTree->Root();
    const QString path = Registration->MenuPath;
    if (!path.trimmed().isEmpty()) {
        const QStringList parts = path.split(QLatin1Char('\\'));
        for (int i = 0; i < parts.size(); ++i) {
            const bool last = i == parts.size() - 1;
            // Every part before a "\" is a folder, even an empty one; the text after the last
            // "\" only when it is not blank.
            if (last && parts[i].trimmed().isEmpty())
                break;
            auto *folder = new TMyPluginTreeItem;
            folder->IsFolder = true;
            folder->Caption = parts[i];
            node = GetFolderNode(node, folder);
        }
    }
    auto *item = new TMyPluginTreeItem;
    item->Caption = Registration->PluginName;
    item->Registration = Registration;
    m_menuTree->AddNode(node, item);
}

// Takes ownership of Item: it is deleted when Parent already has a folder with exactly that
// caption, otherwise it becomes the new node's data. The caller must not use Item afterwards.
// Plugins sharing a path thus share its folders, and a leaf with the same caption is not mistaken
// for one.
TsohoTreeNode *TMyPluginManager::GetFolderNode(TsohoTreeNode *Parent, TMyPluginTreeItem *Item)
{
    if (!Parent)
        Parent = m_menuTree->Root();
    for (int i = 0; i < Parent->ChildCount(); ++i) {
        TsohoTreeNode *child = Parent->Child(i);
        const TMyPluginTreeItem *data = TreeItem(child);
        if (data && data->IsFolder && data->Caption == Item->Caption) {
            delete Item;
            return child;
        }
    }
    return m_menuTree->AddNode(Parent, Item);
}

// The reverse of PlaceInMenuTree: joins the captions of the folders above Node, leaving out Node
// itself and the root. A plugin in Export inside Tools gives "Tools\Export", and a node directly
// under the root gives an empty string.
QString TMyPluginManager::GetMenuPath(const TsohoTreeNode *Node) const
{
    if (!Node || !Node->Parent || Node->Parent == m_menuTree->Root())
        return QString();
    const TMyPluginTreeItem *parentItem = TreeItem(Node->Parent);
    if (!parentItem || !parentItem->IsFolder)
        return QString();
    QStringList folders;
    for (const TsohoTreeNode *n = Node->Parent; n && n != m_menuTree->Root(); n = n->Parent) {
        const TMyPluginTreeItem *item = TreeItem(n);
        folders.prepend(item ? item->Caption : QString());
    }
    return folders.join(QLatin1Char('\\'));
}

// Searches Node first and then its children in depth, returning the first match or nullptr. Nodes
// without an item are passed over, but their children are still searched.
TsohoTreeNode *TMyPluginManager::FindRegistrationNode(TsohoTreeNode *Node,
                                                      const TMyPluginRegistration *Registration) const
{
    if (!Node)
        return nullptr;
    if (const TMyPluginTreeItem *item = TreeItem(Node); item && item->Registration == Registration)
        return Node;
    for (int i = 0; i < Node->ChildCount(); ++i) {
        if (TsohoTreeNode *found = FindRegistrationNode(Node->Child(i), Registration))
            return found;
    }
    return nullptr;
}

// Deletes only the tree item; the registration it points to belongs to Items.
void TMyPluginManager::freeTreeNodeData(TsohoTreeNode *Node)
{
    delete TreeItem(Node);
    Node->Data = nullptr;
}

// ---- the program's instance ----

TMyPluginManager *PluginManager()
{
    return gManager;
}

// Replaces the pointer without deleting the former manager, which stays its owner's business.
// Passing null leaves the program without one, and the next manager constructed then takes the
// slot.
void SetPluginManager(TMyPluginManager *Manager)
{
    gManager = Manager;
}
