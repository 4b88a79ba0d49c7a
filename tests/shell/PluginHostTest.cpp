// The plugin host against real plugin libraries built beside the tests: registration, the
// interface records, loading and running, the stored list, the menu tree, and the entries and
// pages plugins get in real windows.
#include "kit/KitImages.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/Bars.h"
#include "platform/registry/Registry.h"
#include "shell/PluginManager.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/DBWindowFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dbwindowfixtures;
using namespace formfixtures;

namespace {

// ---- what the test plugins report back (word 35 of the table) ----

struct TEvent {
    std::string name;
    // What this points to depends on the event: a TPluginContext for "execute", a widget for
    // "window", the page for "refresh" and "destroy". The object may be gone after the call, so
    // later checks compare the address without following it.
    const void *arg;
};
// Events are kept in the order of the calls, and several tests rely on that order. A test clears
// the list before a step whose events it wants to see alone.
std::vector<TEvent> gEvents;
// Runs inside the plugin call, with the event.
std::function<void(const char *, const void *)> gDuringCall;

// The plugins reach this function through the table of words the host hands them. The event is
// stored before gDuringCall runs, so a hook already finds it at the end of gEvents.
void recordProbe(const char *Event, const void *Arg)
{
    gEvents.push_back({Event, Arg});
    if (gDuringCall)
        gDuringCall(Event, Arg);
}

std::vector<std::string> eventNames()
{
    // Reducing the events to their names lets a test compare a whole sequence at once, without the
    // addresses that change from run to run.
    std::vector<std::string> names;
    for (const TEvent &e : gEvents)
        names.push_back(e.name);
    return names;
}

QString builtPlugin(const char *Variant)
{
    // The plugins are expected in a folder beside the test program, so the path does not depend on
    // the working folder.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/testplugins/twtestplugin_%1.so").arg(QLatin1String(Variant));
}

// Copies of the test plugins under names of their own: each is a library of its own to the host.
struct PluginFolder {
    // The same variant can be copied under several names, which gives several independent
    // registrations from one built library. A failed copy is reported, yet the path is still
    // returned, since ASSERT cannot be used in a function with a result.
    QString copy(const char *Variant, const QString &Name)
    {
        const QString path = dir.filePath(Name + QStringLiteral(".so"));
        EXPECT_TRUE(QFile::copy(builtPlugin(Variant), path)) << path.toStdString();
        return path;
    }
    // The folder and the copies in it are deleted together with this object.
    QTemporaryDir dir;
};

QString pluginsKey(const QString &Sub = QString())
{
    // Without an argument this is the key itself; with "Items" it is the key followed by a
    // backslash and "Items".
    return QLatin1String(PLUGINS_KEY) + (Sub.isEmpty() ? QString() : QStringLiteral("\\") + Sub);
}

// The error boxes a step shows, answered with OK.
template <class Run>
QStringList errorsOf(Run &&run)
{
    // The result lists the texts of the boxes in order, so an empty list means that the step
    // showed no message.
    return shellfixtures::AnswerMessageBoxes(mrOk, std::forward<Run>(run));
}

struct PluginHostTest : ::testing::Test {
    void SetUp() override
    {
        // The key is cleared here as well as in TearDown, so leftovers of a run that was broken
        // off cannot be loaded as registrations.
        shellfixtures::ClearProductKey();
        gEvents.clear();
        gDuringCall = nullptr;
        // Word 35 must be set before any plugin runs, because the plugins report through it.
        manager.Procs.Words[35] = reinterpret_cast<void *>(&recordProbe);
        manager.Images = &images;
    }
    void TearDown() override
    {
        // The hook usually captures locals of the test by reference. The members are destroyed
        // after TearDown, so a plugin call made at that time must not find it.
        gDuringCall = nullptr;
        shellfixtures::ClearProductKey();
    }
    // The new registration is taken from the end of the list, where AddPlugin puts it. On failure
    // the result is null, which is why the tests assert the pointers before using them.
    TMyPluginRegistration *add(const char *Variant, const QString &Name)
    {
        const bool added = manager.AddPlugin(folder.copy(Variant, Name));
        EXPECT_TRUE(added) << Name.toStdString();
        return added ? manager.Registration(manager.Items.Count() - 1) : nullptr;
    }

    // Members are destroyed in reverse order, so the manager goes first, while the image list and
    // the library files it refers to still exist.
    PluginFolder folder;
    TCustomImageList images{16, 16};
    TMyPluginManager manager;
};

} // namespace

// Plugins are built separately and read these records by offset, so moving a field or changing its
// size breaks libraries that already exist. The numbers hold for 8-byte pointers.
TEST(PluginInterface, RecordsKeepTheirDocumentedLayout)
{
    // Alignment explains the gaps: the fields at 24 and 25 are followed by a pointer, which has to
    // start at 32. The table of procedures takes 288 bytes, which is room for 36 pointers, so word
    // 35 is the last one.
    const struct {
        const char *field;
        size_t offset, expected;
    } fields[] = {
        {"TPluginInfo.AbiVersion", offsetof(TPluginInfo, AbiVersion), 0},
        {"TPluginInfo.PluginName", offsetof(TPluginInfo, PluginName), 8},
        {"TPluginInfo.Description", offsetof(TPluginInfo, Description), 16},
        {"TPluginInfo.IsCommonTool", offsetof(TPluginInfo, IsCommonTool), 24},
        {"TPluginInfo.PluginObjectEditors", offsetof(TPluginInfo, PluginObjectEditors), 25},
        {"TPluginInfo.MenuCaption", offsetof(TPluginInfo, MenuCaption), 32},
        {"TPluginInfo.MenuShortCut", offsetof(TPluginInfo, MenuShortCut), 40},
        {"TPluginInfo.OptionsMenuCaption", offsetof(TPluginInfo, OptionsMenuCaption), 48},
        {"TPluginInfo.OptionsMenuShortCut", offsetof(TPluginInfo, OptionsMenuShortCut), 56},
        {"TPluginInfo.PluginKind", offsetof(TPluginInfo, PluginKind), 58},
        {"TPluginInfo.HasOptions", offsetof(TPluginInfo, HasOptions), 60},
        {"TPluginInfo.PlaceOnToolbar", offsetof(TPluginInfo, PlaceOnToolbar), 61},
        {"TPluginInfo.UnloadAfterExecute", offsetof(TPluginInfo, UnloadAfterExecute), 62},
        {"sizeof TPluginInfo", sizeof(TPluginInfo), 64},
        {"TPluginContext.DBIndex", offsetof(TPluginContext, DBIndex), 0},
        {"TPluginContext.ObjectName", offsetof(TPluginContext, ObjectName), 8},
        {"TPluginContext.Window", offsetof(TPluginContext, Window), 16},
        {"TPluginContext.Registration", offsetof(TPluginContext, Registration), 24},
        {"sizeof TPluginContext", sizeof(TPluginContext), 32},
        {"sizeof TPluginProcs", sizeof(TPluginProcs), 288},
    };
    for (const auto &f : fields)
        EXPECT_EQ(f.offset, f.expected) << f.field;
    // The plugin interface has its own list of field types, and the numbers must agree with those
    // of the program. The test compares three of them.
    EXPECT_EQ(int(pftUnknown), int(myftUnknown));
    EXPECT_EQ(int(pftGeometry), int(myftGeometry));
    EXPECT_EQ(int(pftEnum), int(myftEnum));
}

TEST_F(PluginHostTest, AddPluginRegistersPluginsAndRefusesOtherFiles)
{
    // The file has the extension of a library but holds plain text, so it exists and still cannot
    // be loaded.
    QFile text(folder.dir.filePath(QStringLiteral("notes.so")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library");
    text.close();

    const QString notPlugin = QStringLiteral("This library is not Tidewell Plugin!");
    // The rows differ in how far the host gets: no file, a file that cannot be loaded, and
    // libraries that load but are refused for a missing export or another interface version. A
    // missing file is refused without a message.
    const struct {
        const char *label;
        QString path;
        bool added;
        QStringList messages;
    } cases[] = {
        {"missing file", folder.dir.filePath(QStringLiteral("missing.so")), false, {}},
        {"not a library", text.fileName(), false, {QStringLiteral("Unable to load plugin!")}},
        {"no options export", folder.copy("nooptions", QStringLiteral("nooptions")), false, {notPlugin}},
        {"other interface version", folder.copy("badabi", QStringLiteral("badabi")), false, {notPlugin}},
        {"plugin", folder.copy("full", QStringLiteral("full")), true, {}},
    };
    for (const auto &c : cases) {
        bool added = false;
        const QStringList messages = errorsOf([&] { added = manager.AddPlugin(c.path); });
        // The result and the messages are checked separately, because a refusal may be silent.
        EXPECT_EQ(added, c.added) << c.label;
        EXPECT_EQ(messages, c.messages) << c.label;
    }
    // The four refused files must leave no half-made registration behind.
    ASSERT_EQ(manager.Items.Count(), 1);

    TMyPluginRegistration *full = manager.Registration(0);
    EXPECT_EQ(full->PathTo, cases[4].path);
    EXPECT_EQ(full->PluginName, QStringLiteral("Full Tool"));
    EXPECT_EQ(full->Description, QStringLiteral("Every export, with an image"));
    EXPECT_EQ(full->MenuCaption, QStringLiteral("F&ull &Tool"));
    EXPECT_EQ(full->OptionsMenuCaption, QStringLiteral("Full Tool &Options"));
    EXPECT_EQ(ShortCutToText(full->MenuShortCut), QStringLiteral("Ctrl+U"));
    EXPECT_EQ(ShortCutToText(full->OptionsMenuShortCut), QStringLiteral("Shift+Ctrl+O"));
    EXPECT_TRUE(full->HasOptions);
    EXPECT_TRUE(full->HasObjectEditor(oeNone));
    EXPECT_TRUE(full->HasObjectEditor(oeTable));
    EXPECT_FALSE(full->HasObjectEditor(oeFunction));
    EXPECT_TRUE(full->Active);
    EXPECT_FALSE(full->DeleteOnRestart);
    EXPECT_EQ(full->Module, nullptr) << "registration frees the library again";

    // The image: the bottom-left colour is transparent, the square in the middle is not.
    ASSERT_EQ(full->ImageIndex, images.Count() - 1);
    const QImage image = images.GetImage(full->ImageIndex);
    // Row 0 is the top one, so (0, 15) is the bottom-left pixel of the 16 by 16 image. The
    // opposite corner has to be transparent as well.
    EXPECT_EQ(qAlpha(image.pixel(0, 15)), 0);
    EXPECT_EQ(qAlpha(image.pixel(15, 0)), 0);
    // qRgb gives full alpha, so this comparison proves that the pixel is opaque as well as blue.
    EXPECT_EQ(image.pixel(8, 8), qRgb(0, 0, 255));

    // The dialog asks IsRegistered first: the same path is registered, another letter case is not.
    EXPECT_TRUE(manager.IsRegistered(cases[4].path));
    EXPECT_FALSE(manager.IsRegistered(QString(cases[4].path).replace(QStringLiteral("full.so"), QStringLiteral("FULL.so"))));
    // A relative path is never loaded, even when the working folder holds that file.
    const QString saved = QDir::currentPath();
    // The working folder belongs to the whole process. It is changed so that "full.so" really can
    // be found there, and put back afterwards for the later tests.
    QDir::setCurrent(folder.dir.path());
    EXPECT_EQ(errorsOf([&] { EXPECT_FALSE(manager.AddPlugin(QStringLiteral("full.so"))); }),
              QStringList{QStringLiteral("Unable to load plugin!")});
    QDir::setCurrent(saved);
}

TEST_F(PluginHostTest, PluginsLeavingTheirInformationAloneGetTheDefaults)
{
    // This variant leaves the record it is given as it was, so the values below are those the host
    // put in beforehand.
    TMyPluginRegistration *plain = add("untouched", QStringLiteral("untouched"));
    TMyPluginRegistration *controls = add("controls", QStringLiteral("controls"));
    ASSERT_TRUE(plain && controls);

    EXPECT_TRUE(plain->PluginName.isEmpty());
    EXPECT_TRUE(plain->Description.isEmpty());
    EXPECT_TRUE(plain->MenuCaption.isEmpty());
    EXPECT_TRUE(plain->IsCommonTool);
    EXPECT_TRUE(plain->PlaceOnToolbar);
    EXPECT_TRUE(plain->UnloadAfterExecute);
    EXPECT_FALSE(plain->HasOptions);
    EXPECT_EQ(plain->PluginKind, 0);
    EXPECT_EQ(plain->PluginObjectEditors, 0);
    EXPECT_EQ(plain->ImageIndex, -1) << "no image";

    ASSERT_TRUE(manager.ExecutePlugin(nullptr, -1, QString(), 0));
    // Running without a window, database or object name is allowed, and the plugin is still called
    // once.
    EXPECT_EQ(eventNames(), std::vector<std::string>{"execute"});
    EXPECT_EQ(plain->Module, nullptr) << "unloaded after its run";

    // A controls plugin that calls itself a common tool is an object-editor tool kept loaded.
    EXPECT_EQ(controls->PluginKind, 1);
    // Kind 1 overrides what the plugin says about itself: both flags are off after registration
    // although the plugin claims to be a common tool.
    EXPECT_FALSE(controls->IsCommonTool);
    EXPECT_FALSE(controls->UnloadAfterExecute);
    ASSERT_TRUE(manager.ExecutePlugin(nullptr, -1, QString(), 1));
    // The contrast to the first plugin: the library is still loaded after the run.
    EXPECT_NE(controls->Module, nullptr);
}

TEST_F(PluginHostTest, RunsLoadTheLibraryOnlyWhenNeededAndHandTheCallTheirContext)
{
    TMyPluginRegistration *full = add("full", QStringLiteral("full"));
    ASSERT_TRUE(full);
    QWidget mainWindow;
    // The plugin takes this word as the parent for its own window, which the check of
    // plugWindowParent below relies on.
    manager.Procs.Words[TIDEWELL_PLUGIN_APPLICATION_WORD] = &mainWindow;

    // Unloaded after each run: loaded for the call, freed after it, twice.
    std::vector<void *> loadedDuringRun;
    const TPluginContext *seen = nullptr;
    QString seenName;
    int seenIndex = 0;
    QWidget *plugWindowParent = nullptr;
    gDuringCall = [&](const char *Event, const void *Arg) {
        if (std::string(Event) == "execute") {
            // The module is read during the call because it is null again once the run is over.
            loadedDuringRun.push_back(full->Module);
            seen = static_cast<const TPluginContext *>(Arg);
            // The name and the index are copied here, since the context is needed no longer than
            // the call. The name arrives as UTF-8.
            seenName = QString::fromUtf8(seen->ObjectName);
            seenIndex = seen->DBIndex;
            EXPECT_EQ(seen->Registration, full);
            EXPECT_EQ(seen->Window, &mainWindow);
        } else if (std::string(Event) == "window") {
            // The plugin's window does not outlive the call, so its parent has to be read now.
            plugWindowParent = static_cast<const QWidget *>(Arg)->parentWidget();
        }
    };
    // The second round shows that a freed library can be loaded again and run in the same way.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(manager.ExecutePlugin(&mainWindow, 2, QStringLiteral("orders"), 0));
        EXPECT_EQ(full->Module, nullptr) << "run " << run;
        // A pointer into a freed library would be invalid, so the entry points have to be reset
        // together with the module.
        EXPECT_EQ(full->Execute, nullptr) << "entry points forgotten with the library";
    }
    ASSERT_EQ(loadedDuringRun.size(), 2u);
    EXPECT_NE(loadedDuringRun[0], nullptr);
    EXPECT_NE(loadedDuringRun[1], nullptr);
    EXPECT_EQ(seenName, QStringLiteral("orders"));
    EXPECT_EQ(seenIndex, 2);
    EXPECT_EQ(plugWindowParent, &mainWindow) << "the plugin's window belongs to word 0 of the table";
    // A dialog still found here would have its code in a library that has been freed.
    EXPECT_TRUE(mainWindow.findChildren<QDialog *>().isEmpty()) << "and is gone when the call returns";

    // Kept loaded: the first run loads, the second finds it loaded.
    full->UnloadAfterExecute = false;
    loadedDuringRun.clear();
    ASSERT_TRUE(manager.ExecutePlugin(&mainWindow, -1, QString(), 0));
    void *module = full->Module;
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(manager.ExecutePlugin(&mainWindow, -1, QString(), 0));
    EXPECT_EQ(full->Module, module);
    // The same handle twice means that the second run did not load the library again.
    EXPECT_EQ(loadedDuringRun, (std::vector<void *>{module, module}));

    // Options never free the library; without it loaded they load it for good.
    full->FreeModule();
    gEvents.clear();
    ASSERT_TRUE(manager.ExecutePluginOptions(0));
    EXPECT_EQ(eventNames(), std::vector<std::string>{"options"});
    EXPECT_NE(full->Module, nullptr);

    // A library that is gone: nothing runs, nothing is said.
    gDuringCall = nullptr;
    // The library is freed before its file is removed; otherwise the module still loaded would be
    // used and the missing file would not matter.
    full->FreeModule();
    ASSERT_TRUE(QFile::remove(full->PathTo));
    gEvents.clear();
    EXPECT_EQ(errorsOf([&] { EXPECT_FALSE(manager.ExecutePlugin(nullptr, -1, QString(), 0)); }), QStringList());
    // Running the tool and opening its options must both fail quietly, each reporting false to the
    // caller.
    EXPECT_FALSE(manager.ExecutePluginOptions(0));
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(PluginHostTest, RegistrationsAreStoredAndCheckedAgainWhenLoaded)
{
    // Ten registrations, with the controls plugin at index 5 and the full variant at the other
    // nine.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(add(i == 5 ? "controls" : "full", QStringLiteral("plugin%1").arg(i)));
    manager.Registration(1)->MenuPath = QStringLiteral("Folder\\Inner");
    manager.SaveToRegistry();
    EXPECT_EQ(shellfixtures::SubKeys(pluginsKey(QStringLiteral("Items"))).size(), 10);

    // A common tool unloaded after each run goes at once; the controls plugin is only marked.
    const QString removedPath = manager.Registration(3)->PathTo;
    manager.RemovePlugin(3);
    // Removing index 3 moved the controls plugin from 5 to 4, so this call hits that one.
    manager.RemovePlugin(4);
    // One of the two is really gone, the other is still listed with its mark: 10 - 1 = 9.
    ASSERT_EQ(manager.Items.Count(), 9);
    EXPECT_EQ(manager.Items.IndexOfPath(removedPath), -1);
    TMyPluginRegistration *marked = manager.Registration(4);
    EXPECT_EQ(marked->PluginKind, 1);
    EXPECT_TRUE(marked->DeleteOnRestart);
    manager.SaveToRegistry();
    QStringList items = shellfixtures::SubKeys(pluginsKey(QStringLiteral("Items")));
    items.sort();
    // The items are numbered anew on each save. After ten were stored and nine remain, the old
    // Item9 must have been deleted too.
    EXPECT_EQ(items, (QStringList{"Item0", "Item1", "Item2", "Item3", "Item4", "Item5", "Item6", "Item7", "Item8"}));

    // The stored form of one registration.
    Registry reg;
    // Item1 belongs to registration 1, which was given the nested menu path above.
    ASSERT_TRUE(reg.openKey(pluginsKey(QStringLiteral("Items\\Item1")), false));
    QStringList values = reg.getValueNames();
    values.sort();
    QStringList expected{"PathTo", "PluginName", "Description", "IsCommonTool", "MenuCaption", "MenuShortCut",
                         "OptionsMenuCaption", "OptionsMenuShortCut", "PluginKind", "HasOptions", "PlaceOnToolbar",
                         "Active", "UnloadAfterExecute", "DeleteOnRestart", "MenuPath"};
    expected.sort();
    // The two lists are compared whole, so a value added to the stored form has to be added here
    // as well. Both are sorted because the order in the store does not matter.
    EXPECT_EQ(values, expected);
    // Flags are stored as text, unlike the members of the object-editor set further down, which
    // are the integers 1 and 0.
    EXPECT_EQ(reg.readString(QStringLiteral("IsCommonTool")), QStringLiteral("True"));
    // The shortcut is stored as one number: 0x4000 for Ctrl combined with the key code 0x55 gives
    // 0x4055.
    EXPECT_EQ(reg.readInteger(QStringLiteral("MenuShortCut")), 0x4000 | 'U');
    EXPECT_EQ(reg.readInteger(QStringLiteral("PluginKind")), 0);
    EXPECT_EQ(reg.readString(QStringLiteral("MenuPath")), QStringLiteral("Folder\\Inner"));
    // The set of object editors has a key of its own with one value per member, and members that
    // are not in the set are written as 0.
    ASSERT_TRUE(reg.openKey(pluginsKey(QStringLiteral("Items\\Item1\\PluginObjectEditors")), false));
    for (const auto &[member, value] : std::vector<std::pair<QString, int>>{
             {"oeNone", 1}, {"oeTable", 1}, {"oeFunction", 0}, {"oeColumn", 0}, {"oeIndex", 0}, {"oeForeignKey", 0}})
        EXPECT_EQ(reg.readInteger(member), value) << member.toStdString();

    // At the next start: the marked one is dropped unchecked, a missing library is kept inactive
    // without an image, the others are checked and placed in the tree.
    ASSERT_TRUE(QFile::remove(manager.Registration(2)->PathTo));
    // The second manager gets its own image list, so the image indexes checked below come from
    // this load alone.
    TCustomImageList otherImages(16, 16);
    TMyPluginManager loaded;
    loaded.Images = &otherImages;
    loaded.LoadFromRegistry();
    // Nine items were stored and the marked one is dropped, which leaves eight. It stood at index
    // 4, so the one with the missing file keeps index 2.
    ASSERT_EQ(loaded.Items.Count(), 8);
    for (int i = 0; i < loaded.Items.Count(); ++i) {
        const TMyPluginRegistration *r = loaded.Registration(i);
        EXPECT_FALSE(r->DeleteOnRestart);
        EXPECT_EQ(r->Active, i != 2) << i;
        EXPECT_EQ(r->ImageIndex >= 0, i != 2) << i;
        // Every registration has a node, including the inactive one, so its place in the menu is
        // not lost while the library is missing.
        EXPECT_NE(loaded.FindRegistrationNode(loaded.MenuTree()->Root(), r), nullptr) << "placed " << i;
    }
    EXPECT_EQ(loaded.GetMenuPath(loaded.FindRegistrationNode(loaded.MenuTree()->Root(), loaded.Registration(1))),
              QStringLiteral("Folder\\Inner"));
    // Saving after the load has to shrink the stored list from nine items to eight, so the surplus
    // key must disappear.
    loaded.SaveToRegistry();
    EXPECT_EQ(shellfixtures::SubKeys(pluginsKey(QStringLiteral("Items"))).size(), 8) << "the marked one is not written";
}

TEST_F(PluginHostTest, AValueOfTheWrongTypeEndsTheLoad)
{
    add("full", QStringLiteral("one"));
    add("full", QStringLiteral("two"));
    add("full", QStringLiteral("three"));
    manager.SaveToRegistry();
    Registry reg;
    ASSERT_TRUE(reg.openKey(pluginsKey(QStringLiteral("Items\\Item1")), false));
    // PluginKind is read as an integer, so the same digit written as text is a value of the wrong
    // type.
    reg.writeString(QStringLiteral("PluginKind"), QStringLiteral("0"));

    TMyPluginManager loaded;
    EXPECT_THROW(loaded.LoadFromRegistry(), ERegistryException);
    // Item0 was read completely. Item1 is in the list already although reading its values failed,
    // and the third item was not reached.
    EXPECT_EQ(loaded.Items.Count(), 2) << "what was read before stays";
    // Checking and placing come after the whole list has been read, so the exception leaves the
    // menu tree empty.
    EXPECT_EQ(loaded.MenuTree()->Count(), 0) << "neither checked nor placed";

    // A missing key: no registrations.
    shellfixtures::ClearProductKey();
    TMyPluginManager empty;
    // A missing key is a normal first start and must not throw, in contrast to a damaged value.
    empty.LoadFromRegistry();
    EXPECT_EQ(empty.Items.Count(), 0);
}

namespace {

// The tree as text: captions, folders with their children in brackets.
QString dumpTree(const TsohoTreeNode *Node)
{
    QStringList parts;
    for (int i = 0; i < Node->ChildCount(); ++i) {
        const TsohoTreeNode *child = Node->Child(i);
        const TMyPluginTreeItem *item = TreeItem(child);
        parts << (item->IsFolder ? QStringLiteral("<%1>[%2]").arg(item->Caption, dumpTree(child)) : item->Caption);
    }
    return parts.join(QLatin1Char(','));
}

} // namespace

TEST_F(PluginHostTest, MenuPathsPlaceCommonToolsInFolders)
{
    // Paths are split at the backslash, and folders are matched by exact letter case. Two rows do
    // not come back as they went in: a trailing backslash is lost, and a path of blanks becomes
    // empty and puts the plugin at the top level.
    const struct {
        const char *label;
        std::vector<const char *> paths;
        QString tree;
        // GetMenuPath of each plugin node, in registration order.
        QStringList back;
    } cases[] = {
        {"shared folder", {"Tools", "Tools"}, "<Tools>[P0,P1]", {"Tools", "Tools"}},
        {"letter case", {"Tools", "tools"}, "<Tools>[P0],<tools>[P1]", {"Tools", "tools"}},
        {"nested", {"a\\b"}, "<a>[<b>[P0]]", {"a\\b"}},
        {"trailing backslash", {"a\\"}, "<a>[P0]", {"a"}},
        {"blank", {"  "}, "P0", {""}},
        {"empty part", {"\\x"}, "<>[<x>[P0]]", {"\\x"}},
    };
    for (const auto &c : cases) {
        // A new manager for each row keeps the folders of one row out of the next.
        TMyPluginManager tree;
        for (size_t i = 0; i < c.paths.size(); ++i) {
            // Placing needs nothing but the fields of the registration, so no library is loaded
            // here.
            TMyPluginRegistration *r = tree.Items.AddRegistration();
            r->IsCommonTool = true;
            r->PluginName = QStringLiteral("P%1").arg(i);
            r->MenuPath = QString::fromUtf8(c.paths[i]);
            tree.PlaceInMenuTree(r);
        }
        EXPECT_EQ(dumpTree(tree.MenuTree()->Root()), c.tree) << c.label;
        QStringList back;
        for (int i = 0; i < tree.Items.Count(); ++i)
            back << tree.GetMenuPath(tree.FindRegistrationNode(tree.MenuTree()->Root(), tree.Registration(i)));
        EXPECT_EQ(back, c.back) << c.label;
    }

    // Object-editor tools have no node.
    TMyPluginManager tree;
    // IsCommonTool is not set here, and that alone keeps the registration out of the tree; its
    // menu path is ignored.
    TMyPluginRegistration *objectTool = tree.Items.AddRegistration();
    objectTool->MenuPath = QStringLiteral("Tools");
    tree.PlaceInMenuTree(objectTool);
    EXPECT_EQ(tree.MenuTree()->Count(), 0);
}

TEST(PluginMenuTree, DeletingAFolderFreesItsSubtreeChildrenFirst)
{
    TsohoMemoryTree tree;
    QStringList freed;
    // The callback reads the caption through Data, so it has to run while the node still exists.
    tree.OnFreeNode = [&](TsohoMemoryTree *, TsohoTreeNode *Node) { freed << *static_cast<QString *>(Node->Data); };
    QString names[] = {"top", "a", "a1", "a2", "b", "other"};
    // A null parent puts the node at the top level.
    TsohoTreeNode *top = tree.AddNode(nullptr, &names[0]);
    TsohoTreeNode *a = tree.AddNode(top, &names[1]);
    tree.AddNode(a, &names[2]);
    tree.AddNode(a, &names[3]);
    tree.AddNode(top, &names[4]);
    tree.AddNode(nullptr, &names[5]);
    ASSERT_EQ(tree.Count(), 6);

    tree.DeleteNode(top);
    // Children are freed before their parent and siblings from first to last, so "a" comes after
    // "a1" and "a2" but before "b".
    EXPECT_EQ(freed, (QStringList{"a1", "a2", "a", "b", "top"}));
    // Five of the six nodes belonged to the deleted folder; "other" stands beside it and stays.
    EXPECT_EQ(tree.Count(), 1);
    EXPECT_EQ(tree.Root()->ChildCount(), 1);
    // Deleting a null node is allowed and changes nothing.
    tree.DeleteNode(nullptr);
    // The tree is emptied while the names and the list are still alive. They were declared after
    // the tree and so are destroyed before it, and the callback uses both.
    tree.Clear();
    EXPECT_EQ(tree.Count(), 0);
}

TEST_F(PluginHostTest, RemovingAToolTakesItsMenuNodeWithIt)
{
    TMyPluginRegistration *tool = add("full", QStringLiteral("tool"));
    TMyPluginRegistration *kept = add("full", QStringLiteral("kept"));
    ASSERT_TRUE(tool && kept);
    tool->MenuPath = QStringLiteral("Group");
    manager.PlaceInMenuTree(tool);
    manager.PlaceInMenuTree(kept);
    // Three nodes: the folder "Group", the tool inside it, and the second tool at the top level.
    ASSERT_EQ(manager.MenuTree()->Count(), 3);
    manager.RemoveRegistration(tool);
    EXPECT_EQ(manager.Items.Count(), 1);
    // The folder stays even though its last tool is gone. The second tool appears under its plugin
    // name, not under the name of its file.
    EXPECT_EQ(dumpTree(manager.MenuTree()->Root()), QStringLiteral("<Group>[],Full Tool"));
    // A null registration is ignored, so a caller may pass on the result of a failed search.
    manager.RemoveRegistration(nullptr);
    EXPECT_EQ(manager.Items.Count(), 1);
}

// ---- the entries of real windows ----

namespace {

QStringList pluginNames(const TBarItemLinks &Links)
{
    QStringList names;
    // Plugin items are told from the window's own items by the prefix of their object name. Links
    // can hold null items, which are skipped.
    for (QAction *item : Links.Items())
        if (item && item->objectName().startsWith(QLatin1String(PLUGIN_ITEM_PREFIX)))
            names << item->objectName();
    return names;
}

QList<TBarItem *> pluginItems(const TBarItemLinks &Links)
{
    QList<TBarItem *> items;
    for (QAction *item : Links.Items())
        if (item && item->objectName().startsWith(QLatin1String(PLUGIN_ITEM_PREFIX)))
            items << static_cast<TBarItem *>(item);
    return items;
}

// A database-bound window with a plugin page control beside its own page, of a chosen plugin kind.
class PluginWindow : public TestDBWindow
{
public:
    PluginWindow(int TypeCode, int Kind) : TestDBWindow(TypeCode), m_kind(Kind)
    {
        // The control's first page is the window's own, and the plugins add theirs behind it.
        pages = new QTabWidget(bm->ClientArea());
        pages->addTab(new QWidget, QStringLiteral("Fields"));
        auto *layout = new QVBoxLayout(bm->ClientArea());
        layout->addWidget(pages);
        // The window must be told which tab control takes the plugin pages; this happens in the
        // constructor, before an object is opened.
        SetPluginPageControl(pages);
    }
    // The kind decides which tools and pages the window is offered, and it can be chosen apart
    // from the type code.
    int GetPluginObjectKind() const override { return m_kind; }
    QList<QWidget *> pluginPages() const
    {
        QList<QWidget *> list;
        // Counting starts at 1 because page 0 is the window's own "Fields" page.
        for (int i = 1; i < pages->count(); ++i)
            list << pages->widget(i);
        return list;
    }
    QTabWidget *pages;

private:
    int m_kind;
};

} // namespace

TEST_F(PluginHostTest, MainWindowGetsMenuToolbarAndOptionsEntries)
{
    // 0 an object tool; 1 an inactive common tool with options; 2 a plain common tool; 3 a common
    // tool with options, offered in the main window.
    TMyPluginRegistration *objectTool = add("full", QStringLiteral("object"));
    TMyPluginRegistration *inactive = add("full", QStringLiteral("inactive"));
    TMyPluginRegistration *plain = add("untouched", QStringLiteral("plain"));
    TMyPluginRegistration *full = add("full", QStringLiteral("full"));
    ASSERT_TRUE(objectTool && inactive && plain && full);
    // The loaded variant describes a common tool that has options, so the three other roles are
    // made by changing the registrations after loading.
    objectTool->IsCommonTool = false;
    objectTool->PluginObjectEditors = TIDEWELL_OBJECT_EDITOR_BIT(oeTable);
    objectTool->HasOptions = false;
    inactive->Active = false;
    inactive->PluginName = QStringLiteral("Inactive");
    inactive->MenuCaption = QStringLiteral("Inactive");
    plain->MenuCaption = QStringLiteral("&Plain");
    plain->PluginObjectEditors = TIDEWELL_OBJECT_EDITOR_BIT(oeNone);
    full->MenuPath = QStringLiteral("Group");
    // Placing comes last, because it reads the flags, captions and menu paths set above.
    for (int i = 0; i < manager.Items.Count(); ++i)
        manager.PlaceInMenuTree(manager.Registration(i));

    QWidget main;
    main.setObjectName(QStringLiteral("fmMain"));
    auto *bm = new TBarManager(&main, QStringLiteral("bmMain"));
    TDockControl *dock = bm->AddDockControl(QStringLiteral("dcMain"), dsTop);
    TBar *tools = bm->AddBar(QStringLiteral("Tools"), QStringLiteral("Tools"), dock);
    tools->ItemLinks().Add(bm->AddButton(QStringLiteral("bbSQLEditor"), QStringLiteral("SQL Editor")));
    auto *siPlugins = bm->AddItem<TBarSubItem>(QStringLiteral("siPlugins"));
    auto *siOptions = bm->AddItem<TBarSubItem>(QStringLiteral("siOptions"));
    siOptions->ItemLinks().Add(bm->AddButton(QStringLiteral("bbLanguage"), QStringLiteral("Select Program Language")));
    manager.Procs.Words[TIDEWELL_PLUGIN_APPLICATION_WORD] = &main;

    // A rebuild takes out the old plugin items before the menus are filled again; without that
    // step each rebuild would add the entries a second time. The main window passes -1 and an
    // empty name, as it has no database or object.
    const auto build = [&] {
        manager.RemovePluginBarItems(siOptions);
        manager.UpdatePluginMenus(&main, -1, QString(), siPlugins, tools, nullptr, oeNone, true);
        manager.BuildOptionsMenu(bm, siOptions);
    };
    build();

    // The submenu mirrors the tree, inactive tools included; object tools are not in it.
    QStringList captions;
    for (QAction *item : siPlugins->ItemLinks().Items())
        captions << item->text();
    // The captions keep their "&" here, where it marks the access key. The folder appears in the
    // same order as its node in the tree.
    EXPECT_EQ(captions, (QStringList{"Inactive", "&Plain", "Group"}));
    auto *group = dynamic_cast<TBarSubItem *>(siPlugins->ItemLinks().Item(2));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->ItemLinks().Count(), 1);
    auto *fullItem = static_cast<TBarItem *>(group->ItemLinks().Item(0));
    EXPECT_EQ(fullItem->Caption(), QStringLiteral("F&ull &Tool"));
    // The shortcut belongs to the menu item, and the button for the same tool has none: Qt treats
    // one shortcut on two active actions as ambiguous and triggers neither.
    EXPECT_EQ(fullItem->ShortCut(), QKeySequence(QStringLiteral("Ctrl+U")));
    EXPECT_EQ(fullItem->ImageIndex(), full->ImageIndex);

    // Buttons for the active common tools offered in the main window, hinted without "&"; only
    // one without an image shows a caption.
    QList<TBarItem *> buttons = pluginItems(tools->ItemLinks());
    // Of the four registrations, the object tool and the inactive one get no button.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(PluginItemContext(buttons[0])->Registration(), plain);
    EXPECT_EQ(buttons[0]->Caption(), QStringLiteral("Plain"));
    EXPECT_EQ(PluginItemContext(buttons[1])->Registration(), full);
    EXPECT_EQ(buttons[1]->Hint(), QStringLiteral("Full Tool"));
    EXPECT_TRUE(buttons[1]->Caption().isEmpty());
    EXPECT_TRUE(buttons[1]->ShortCut().isEmpty());
    EXPECT_EQ(buttons[1]->ImageIndex(), full->ImageIndex);
    // This leaves the button of the full tool at index 0, which is the one clicked below.
    buttons.removeFirst();

    // The options item of index 3 only, after a separator.
    ASSERT_EQ(siOptions->ItemLinks().Count(), 2);
    // The number in the name is the index of the registration, 3, and not a running count.
    EXPECT_EQ(siOptions->ItemLinks().Item(1)->objectName(), QStringLiteral("Twplugin_3"));
    EXPECT_TRUE(siOptions->ItemLinks()[1].BeginGroup);
    EXPECT_EQ(siOptions->ItemLinks().Item(1)->text(), QStringLiteral("Full Tool &Options"));

    // Clicks run the plugin with the item's context, and its options.
    TPluginContext seen{};
    // The starting text differs from an empty name, so the check below can tell a call without an
    // object from no call at all.
    QString seenName = QStringLiteral("<none>");
    gDuringCall = [&](const char *Event, const void *Arg) {
        if (std::string(Event) == "execute") {
            // The record is copied because the checks follow after the call. Its ObjectName
            // pointer is turned into a string at once and not followed later.
            seen = *static_cast<const TPluginContext *>(Arg);
            seenName = QString::fromUtf8(seen.ObjectName);
        }
    };
    buttons[0]->trigger();
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"execute", "window"}));
    EXPECT_EQ(seen.Window, &main);
    EXPECT_EQ(seen.DBIndex, -1);
    EXPECT_EQ(seenName, QString());
    EXPECT_EQ(seen.Registration, full);
    siOptions->ItemLinks().Item(1)->trigger();
    EXPECT_EQ(gEvents.back().name, "options");

    // Rebuilding leaves no item behind and names the new ones from 1 again.
    const int before = main.findChildren<TBarItem *>().size();
    build();
    // An equal number of items shows that the old ones were deleted and not merely taken off the
    // menus.
    EXPECT_EQ(main.findChildren<TBarItem *>().size(), before);
    EXPECT_EQ(pluginNames(tools->ItemLinks()).size(), 2);
    EXPECT_EQ(siPlugins->ItemLinks().Item(0)->objectName(), QStringLiteral("Twplugin_1"));

    // No plugin with options: no plugin item and no separator in the Options menu.
    full->HasOptions = false;
    // The old options item has to vanish as well, although no new one takes its place.
    build();
    ASSERT_EQ(siOptions->ItemLinks().Count(), 1);
    EXPECT_EQ(siOptions->ItemLinks().Item(0)->objectName(), QStringLiteral("bbLanguage"));
}

struct PluginWindowTest : PluginHostTest {
    void SetUp() override
    {
        // The base step comes first, since it clears the stored plugins that CreatePluginManager
        // might otherwise find.
        PluginHostTest::SetUp();
        db.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY)"));
        db.exec(QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY)"));
        module = std::make_unique<TdmGlobal>();
        // Another database is registered first, so that "Sales" gets index 1. A context that
        // carried 0 by default would then be noticed.
        TMyDatabase *other = module->Repository->AddDatabase();
        other->SetAlias(QStringLiteral("Other"));
        sales = module->Repository->AddDatabase();
        sales->SetAlias(QStringLiteral("Sales"));
        ConfigureRegistration(sales, db.name());
        ASSERT_TRUE(sales->Connect());
        frame.showMDI(QRect(0, 0, 900, 650));
        CreatePluginManager();
        host = PluginManager();
        // The tests below have to work on the program's manager, because that is the one the
        // windows ask for their plugins.
        ASSERT_NE(host, &manager) << "the fixture's manager is not the program's";
    }
    void TearDown() override
    {
        // The order matters: the plugin pages in the windows need their libraries, so the windows
        // are closed and their delayed deletions carried out before the manager is freed. The
        // module with the databases goes after that.
        windows.CloseAll();
        FlushDeletes();
        FreePluginManager();
        module.reset();
        PluginHostTest::TearDown();
    }
    PluginWindow *open(int TypeCode, int Kind, const QString &Name)
    {
        // The window is made for the given type and kind first and bound to the object afterwards,
        // always on the "Sales" database.
        auto *window = CreateForm<PluginWindow>(TypeCode, Kind);
        window->OpenObject(Name, sales);
        // Waiting until the frame is on screen makes sure the window is really shown before a test
        // looks at its buttons and pages.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->Frame()));
        return window;
    }

    OpenersScope openers;
    shellfixtures::SettingsScope scope;
    tidewell::test::TestDatabase db;
    TdmImages dmImagesModule;
    std::unique_ptr<TdmGlobal> module;
    TMyDatabase *sales = nullptr;
    MainFrameWithView frame;
    TqdWindowsManager windows;
    TMyPluginManager *host = nullptr;
};

TEST_F(PluginWindowTest, ObjectWindowsGetButtonsAndOnePagePerControlsPlugin)
{
    // The program's manager: a table tool on toolbars, a common tool, two controls plugins.
    host->Procs.Words[35] = reinterpret_cast<void *>(&recordProbe);
    host->Images = dmImagesModule.MenuImages;
    ASSERT_TRUE(host->AddPlugin(folder.copy("full", QStringLiteral("tabletool"))));
    ASSERT_TRUE(host->AddPlugin(folder.copy("full", QStringLiteral("common"))));
    ASSERT_TRUE(host->AddPlugin(folder.copy("controls", QStringLiteral("pageA"))));
    ASSERT_TRUE(host->AddPlugin(folder.copy("controls", QStringLiteral("pageB"))));
    TMyPluginRegistration *tableTool = host->Registration(0);
    tableTool->IsCommonTool = false;
    // The variant also serves oeNone. Narrowing the set to tables makes this registration a pure
    // table tool.
    tableTool->PluginObjectEditors = TIDEWELL_OBJECT_EDITOR_BIT(oeTable);

    PluginWindow *table = open(otTable, oeTable, QStringLiteral("orders"));
    // The same object name with another kind: whatever differs between the two windows is due to
    // the kind.
    PluginWindow *function = open(otUDF, oeFunction, QStringLiteral("orders"));

    // Only the table-kind window has the table tool's button and the pages.
    const QList<TBarItem *> buttons = pluginItems(table->GetToolBar()->ItemLinks());
    // The common tool gets no button in an object window, so one of the two full tools is left.
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(PluginItemContext(buttons[0])->Registration(), tableTool);
    EXPECT_EQ(PluginItemContext(buttons[0])->Record.DBIndex, 1);
    EXPECT_EQ(QString::fromUtf8(PluginItemContext(buttons[0])->Record.ObjectName), QStringLiteral("orders"));
    EXPECT_TRUE(pluginItems(function->GetToolBar()->ItemLinks()).isEmpty());
    EXPECT_EQ(function->pages->count(), 1);
    ASSERT_EQ(table->pluginPages().size(), 2);
    EXPECT_EQ(table->pages->tabText(1), QStringLiteral("&Controls"));
    // The page shows the object name it was made with, which proves that the plugin received the
    // window's context.
    EXPECT_EQ(table->pluginPages()[0]->findChild<QLabel *>()->text(), QStringLiteral("orders"));
    EXPECT_NE(host->Registration(2)->Module, nullptr) << "a controls plugin stays loaded with its pages";

    // The button runs the tool for the window's database and object.
    QString ranFor;
    gDuringCall = [&](const char *Event, const void *Arg) {
        if (std::string(Event) == "execute")
            ranFor = QString::fromUtf8(static_cast<const TPluginContext *>(Arg)->ObjectName);
    };
    buttons[0]->trigger();
    EXPECT_EQ(ranFor, QStringLiteral("orders"));

    // Another object: new buttons with the new name, the pages made again, still one each.
    const QList<QWidget *> oldPages = table->pluginPages();
    // The clearing comes after the pages are noted and before the rename, so the counts below
    // belong to the rename alone.
    gEvents.clear();
    table->SetObjectName(QStringLiteral("customers"));
    const QList<TBarItem *> renamed = pluginItems(table->GetToolBar()->ItemLinks());
    ASSERT_EQ(renamed.size(), 1);
    EXPECT_EQ(QString::fromUtf8(PluginItemContext(renamed[0])->Record.ObjectName), QStringLiteral("customers"));
    ASSERT_EQ(table->pluginPages().size(), 2);
    EXPECT_EQ(table->pluginPages()[1]->findChild<QLabel *>()->text(), QStringLiteral("customers"));
    std::vector<std::string> names = eventNames();
    // Both old pages are destroyed and two new ones created, since a page belongs to the object it
    // was made for.
    EXPECT_EQ(std::count(names.begin(), names.end(), "destroy"), 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "create"), 2);
    // The old pages no longer exist at this point; their addresses are compared and not followed.
    EXPECT_EQ(gEvents[0].arg, oldPages[1]) << "the last page goes first";

    // Refreshing the object refreshes the controls of the shown page.
    table->pages->setCurrentIndex(2);
    // Events caused by switching the page are dropped here, so the single "refresh" below comes
    // from RefreshObject.
    gEvents.clear();
    table->RefreshObject();
    // The hidden page of the first controls plugin gets no refresh.
    ASSERT_EQ(eventNames(), std::vector<std::string>{"refresh"});
    EXPECT_EQ(gEvents[0].arg, table->pages->widget(2));

    // Closing the window destroys the second page, then the first.
    const QList<QWidget *> pages = table->pluginPages();
    gEvents.clear();
    // The window is deleted directly and not through a delayed deletion, so the events can be
    // checked on the next line.
    delete table;
    ASSERT_EQ(eventNames(), (std::vector<std::string>{"destroy", "destroy"}));
    EXPECT_EQ(gEvents[0].arg, pages[1]);
    EXPECT_EQ(gEvents[1].arg, pages[0]);
    // The registrations must forget the pages as well, or they would keep pointers to widgets that
    // are gone.
    EXPECT_TRUE(host->Registration(2)->Pages.isEmpty());
    EXPECT_TRUE(host->Registration(3)->Pages.isEmpty());
}
