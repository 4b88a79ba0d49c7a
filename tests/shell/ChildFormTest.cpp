// The child window base: both environment styles, default bounds, stored placement and bar
// layouts, commands, icons, activation and relocalization.
#include "kit/KitImages.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/registry/Registry.h"
#include "shell/ChildF.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"
#include "shell/WindowsManager.h"
#include "tests/shell/FormFixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScreen>
#include <gtest/gtest.h>

using namespace formfixtures;
using shellfixtures::SettingsScope;

namespace {

// Root of all that these windows store. Each window adds its section below it, so the default one
// writes to "...\ChildTest\Child" with its bars under "Bars".
const QString kFormsKey = QStringLiteral("\\Software\\Korvane\\Tidewell\\Forms\\ChildTest");

class TestChild : public TfmChild
{
public:
    // Type code -1 means no object type. Windows given different sections keep separate
    // placements, which lets a test open one with a stored placement beside others that have none.
    explicit TestChild(int TypeCode = -1, const QString &Section = QStringLiteral("Child")) : m_type(TypeCode), m_section(Section)
    {
        setObjectName(QStringLiteral("fmTestChild"));
        setWindowTitle(QStringLiteral("Test child"));
        bm = new TBarManager(this, QStringLiteral("bm"));
        TDockControl *top = bm->AddDockControl(QStringLiteral("dcTop"), dsTop);
        bm->AddDockControl(QStringLiteral("dcBottom"), dsBottom);
        // The user may not close this bar, while Extra has no such limit; the bar layout test
        // depends on that difference.
        toolBar = bm->AddBar(QStringLiteral("ToolBar"), QStringLiteral("Tools"), top, {.AllowClose = false});
        toolBar->ItemLinks().Add(bm->AddButton(QStringLiteral("bbDefaultSize"), QStringLiteral("Default Size")));
        extra = bm->AddBar(QStringLiteral("Extra"), QStringLiteral("Extra"), top);
        extra->ItemLinks().Add(bm->AddButton(QStringLiteral("bbExtra"), QStringLiteral("Extra")));
        auto *layout = new QVBoxLayout(bm->ClientArea());
        title = new QLabel(QStringLiteral("Title"));
        title->setObjectName(QStringLiteral("laTitle"));
        edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("edText"));
        layout->addWidget(title);
        layout->addWidget(edit);
    }
    TBarManager *GetBarManager() const override { return bm; }
    QString GetStorageKey() const override { return kFormsKey; }
    QString GetStorageSection() const override { return m_section; }
    int GetObjectTypeCode() const override { return m_type; }
    // Empty falls back to the base class's name. A test has to set it before Create, because the
    // window is translated during creation.
    QString GetLocalizationName() const override
    {
        return localizationName.isEmpty() ? TfmChild::GetLocalizationName() : localizationName;
    }
    // Read again when the window closes, so a key set while it is open decides where its layout is
    // saved.
    QString GetBarsStorageKey() const override
    {
        return sharedBars.isEmpty() ? TfmChild::GetBarsStorageKey() : sharedBars;
    }

    TBarManager *bm;
    TBar *toolBar, *extra;
    QLabel *title;
    QLineEdit *edit;
    QString localizationName;
    QString sharedBars;

private:
    int m_type;
    QString m_section;
};

// Opens a child as the openers do: made hidden, named, shown.
TestChild *OpenChild(const QString &Name = QStringLiteral("orders"), int TypeCode = -1)
{
    TestChild *child = CreateForm<TestChild>(TypeCode);
    child->SetObjectName(Name);
    child->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(child->Frame()));
    // A plain pointer, since closing frees the window; the tests end it with CloseChild or with
    // the window's own close keys.
    return child;
}

// Closes a child and lets it go.
void CloseChild(TfmChild *child)
{
    QPointer<TfmChild> gone(child);
    child->CloseForm();
    QTest::qWait(10);
    // Deletes posted by deleteLater are not sure to be carried out by a short wait when no outer
    // event loop is running, so they are sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull()) << "closing frees the window";
}

// Members are built in this order and destroyed in reverse, so the settings outlive the main frame
// and the window manager. Each test gets new objects, but the registry key lies outside them and
// is deleted before and after.
struct ChildTest : ::testing::Test {
    void SetUp() override { Registry().deleteKey(kFormsKey); }
    void TearDown() override { Registry().deleteKey(kFormsKey); }
    SettingsScope scope;
    MainFrame frame;
    TqdWindowsManager manager;
};

TEST_F(ChildTest, DefaultBoundsLieBesideTheExplorerInBothStyles)
{
    frame.showMDI(QRect(0, 0, 1000, 700));
    std::unique_ptr<TestChild> mdi(CreateForm<TestChild>());
    ASSERT_TRUE(mdi->IsMDIChild());
    const int dockHeight = frame.dcMain->Top() + frame.dcMain->Height();
    ASSERT_GT(frame.dcMain->Height(), 0);
    ASSERT_GT(frame.dcLeft->Width(), 0);
    // With the explorer docked, 12 pixels are left off the width beside the dock's own, and 6 off
    // the height below the top dock. A left dock of 200 would give a width of 1000 - 200 - 12 =
    // 788.
    EXPECT_EQ(mdi->Bounds(), QRect(1, 1, 1000 - frame.dcLeft->Width() - 12, 700 - dockHeight - 6));
    // Only the width depends on the explorer: it grows to 998 while the height stays as it was.
    frame.explorerBar->SetVisible(false);
    mdi->SetDefaultBounds();
    EXPECT_EQ(mdi->Bounds(), QRect(1, 1, 1000 - 2, 700 - dockHeight - 6)) << "without a docked explorer";
    // Deleted before the main window is hidden, so no child window is left open when the floating
    // style is set up.
    mdi.reset();

    frame.main->hide();
    const QRect work = WorkArea();
    frame.placeFloating(QRect(work.x(), work.y(), work.width(), 60), QRect(work.x(), work.y() + 62, 200, 300));
    std::unique_ptr<TestChild> floating(CreateForm<TestChild>());
    ASSERT_FALSE(floating->IsMDIChild());
    const QRect strip = FrameRect(frame.main.get());
    const QRect explorer = FrameRect(frame.explorer.get());
    const int explorerRight = explorer.x() + explorer.width(), stripBottom = strip.y() + strip.height();
    // The rest of the screen, one pixel away from the explorer and the strip. With a work area of
    // 1000 by 700 at 0, 0, the explorer ending at 200 and the strip at 60, this is 201, 61, 799,
    // 639, which ends exactly at the work area's edges.
    EXPECT_EQ(floating->Bounds(), QRect(explorerRight + 1, stripBottom + 1, work.x() + work.width() - explorerRight - 1,
                                        work.y() + work.height() - stripBottom - 1));

    // Only for a normal, sizeable window with a maximise button that is not centred.
    struct {
        const char *what;
        std::function<void(TestChild &)> prepare;
    } refused[] = {
        {"dialog border", [](TestChild &c) { c.SetBorderStyle(TFormBorderStyle::Dialog); }},
        {"no maximise button", [](TestChild &c) { c.SetMaximizeButton(false); }},
        {"centred", [](TestChild &c) { c.SetPosition(poScreenCenter); }},
    };
    // (placed at a size the window can take: not below the least its texts need, with its frame)
    const QSize frameSize = floating->Bounds().size() - floating->size();
    const QRect placed(QPoint(10, 10), QSize(100, 100).expandedTo(floating->minimumSize() + frameSize));
    for (auto &c : refused) {
        // Each round first restores a window that would take the default bounds, then breaks a
        // single condition. An unchanged place is therefore due to that condition, and the message
        // names it.
        floating->SetBorderStyle(TFormBorderStyle::Sizeable);
        floating->SetMaximizeButton(true);
        floating->SetPosition(poDefault);
        floating->SetBounds(placed);
        c.prepare(*floating);
        floating->SetDefaultBounds();
        EXPECT_EQ(floating->Bounds(), placed) << c.what;
    }
}

TEST_F(ChildTest, PlacementOfOneStyleIsNotUsedInTheOther)
{
    const QRect work = WorkArea();
    frame.placeFloating(QRect(work.x(), work.y(), work.width(), 60), QRect(work.x(), work.y() + 62, 200, 300));
    TestChild *floating = OpenChild();
    // Well away from the default place, so finding the window here again can only come from the
    // stored placement.
    const QRect moved(work.x() + 250, work.y() + 100, 400, 300);
    floating->SetBounds(moved);
    CloseChild(floating);
    Registry reg;
    ASSERT_TRUE(reg.openKey(kFormsKey + QStringLiteral("\\Child"), false));
    // Records the style the placement was stored in: 0 for floating. It is what tells a floating
    // placement from one of a child window, whose coordinates belong to the area and not to the
    // screen.
    EXPECT_EQ(reg.readInteger(QStringLiteral("MDI")), 0);
    EXPECT_EQ(reg.readInteger(QStringLiteral("WinState")), 0);

    TestChild *again = OpenChild();
    EXPECT_EQ(again->Bounds(), moved) << "reopened in the same style: where it was";
    EXPECT_TRUE(again->StateLoaded());
    CloseChild(again);

    frame.showMDI(QRect(0, 0, 1000, 700));
    TestChild *mdi = OpenChild();
    ASSERT_TRUE(mdi->IsMDIChild());
    const QRect defaults = mdi->Bounds();
    EXPECT_EQ(defaults.topLeft(), QPoint(1, 1)) << "a floating placement does not apply";
    // Calling for the defaults must change nothing, which shows that the size was the default one
    // too and not only the corner.
    mdi->SetDefaultBounds();
    EXPECT_EQ(mdi->Bounds(), defaults);
    // The same section now receives a child-window placement, and the next window of this style
    // must take it up.
    mdi->SetBounds(20, 30, 300, 200);
    CloseChild(mdi);
    TestChild *mdiAgain = OpenChild();
    EXPECT_EQ(mdiAgain->Bounds(), QRect(20, 30, 300, 200));
    CloseChild(mdiAgain);
}

TEST_F(ChildTest, NewFloatingWindowsCascadeAndAStoredPlacementStays)
{
    const QRect work = WorkArea();
    frame.placeFloating(QRect(work.x(), work.y(), work.width(), 60), QRect(work.x(), work.y() + 62, 200, 300));
    // All windows share one object name but have their own sections, so only "kept" finds a stored
    // placement; the others are new and have to cascade.
    const auto open = [](const char *Section) {
        TestChild *child = CreateForm<TestChild>(-1, QLatin1String(Section));
        child->SetObjectName(QStringLiteral("orders"));
        child->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(child));
        return child;
    };
    const int step = CascadeStep();
    ASSERT_GT(step, 0);
    // Stored at the default place itself.
    TestChild *kept = open("kept");
    const QRect keptPlace = kept->Bounds();
    // Closing stores a placement equal to the default one. A stored place and a new window's place
    // then differ only in whether the window gives way to others.
    CloseChild(kept);

    TestChild *a = open("a");
    const QRect defaults = a->Bounds();
    EXPECT_EQ(defaults.topLeft(), keptPlace.topLeft());
    // The top left corner moves and the bottom right one stays, so windows shrink as they cascade.
    // With the defaults at 201, 61 and a step of 20, place 2 starts at 241, 101 and is 40 pixels
    // smaller each way.
    const auto cascaded = [&](int k) { return QRect(defaults.topLeft() + QPoint(k * step, k * step), defaults.bottomRight()); };
    TestChild *b = open("b");
    TestChild *c = open("c");
    EXPECT_EQ(b->Bounds(), cascaded(1)) << "one caption further, the far edges where they were";
    EXPECT_EQ(c->Bounds(), cascaded(2));
    kept = open("kept");
    EXPECT_EQ(kept->Bounds(), keptPlace) << "a stored placement is kept, even over another window";
    // Frees place 1 while c still holds place 2, so the next window must fill the gap and not go
    // on to place 3.
    CloseChild(b);
    TestChild *d = open("d");
    EXPECT_EQ(d->Bounds(), cascaded(1)) << "the first free place of the cascade";
    // The default size is still the default place.
    d->aDefaultSize()->trigger();
    // The command does not cascade: d returns to the full default place although a already stands
    // there.
    EXPECT_EQ(d->Bounds(), defaults);
    for (TestChild *w : {a, c, kept, d})
        CloseChild(w);
}

TEST_F(ChildTest, WindowClosedMaximisedKeepsItsStoredPlacement)
{
    const QRect work = WorkArea();
    frame.placeFloating(QRect(work.x(), work.y(), work.width(), 60), QRect(work.x(), work.y() + 62, 200, 300));
    // The zoom option decides how far a floating window may spread when maximised; here it leaves
    // only the main window's strip free.
    scope.settings.SetZoomOptions(zooMainForm);
    TestChild *first = OpenChild();
    const QRect stored(work.x() + 300, work.y() + 120, 350, 250);
    first->SetBounds(stored);
    CloseChild(first);

    TestChild *second = OpenChild();
    ASSERT_EQ(second->Bounds(), stored);
    // Moved before maximising, so neither the last normal bounds nor the maximised ones equal the
    // stored placement. If closing wrote either of them, the third window would show it.
    second->SetBounds(work.x() + 5, work.y() + 70, 200, 200);
    second->SetWindowState(wsMaximized);
    EXPECT_EQ(second->WindowState(), wsMaximized);
    // QRect's bottom is the last row inside the rectangle, hence the 1: a strip at 0 with a height
    // of 60 has bottom 59, and the free space starts at 60.
    const int stripBottom = FrameRect(frame.main.get()).bottom() + 1;
    EXPECT_EQ(second->Bounds(), QRect(work.x(), stripBottom, work.width(), work.y() + work.height() - stripBottom))
        << "maximised below the main window strip";
    CloseChild(second);

    TestChild *third = OpenChild();
    EXPECT_EQ(third->Bounds(), stored);
    // The zoom rule right of the explorer, and back.
    scope.settings.SetZoomOptions(zooMainInspector);
    // The command toggles: the first call maximises under the new zoom rule, the second restores
    // the bounds from before. The 200 taken off the width is the explorer's width set above.
    third->aResize()->trigger();
    EXPECT_EQ(third->Bounds(), QRect(work.x() + 200, stripBottom, work.width() - 200, work.y() + work.height() - stripBottom));
    third->aResize()->trigger();
    EXPECT_EQ(third->WindowState(), wsNormal);
    EXPECT_EQ(third->Bounds(), stored);
    CloseChild(third);
}

TEST_F(ChildTest, IconIsTheObjectTypesImage)
{
    TdmImages images;
    const QIcon appIcon(QPixmap::fromImage(images.ImageList->GetImage(ObjectImage::Host)));
    // A real application icon is needed here, so that comparing cache keys below tells whether the
    // window has that same icon.
    QApplication::setWindowIcon(appIcon);
    std::unique_ptr<TestChild> none(CreateForm<TestChild>(-1));
    EXPECT_EQ(none->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey()) << "type -1: the application icon";
    std::unique_ptr<TestChild> other(CreateForm<TestChild>(99));
    EXPECT_EQ(other->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey()) << "image 19: none";
    std::unique_ptr<TestChild> table(CreateForm<TestChild>(otTable));
    // Images in different formats do not compare equal even when they look alike, so both sides
    // are converted first.
    EXPECT_EQ(table->windowIcon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32),
              images.ImageList->GetImage(IMAGE_TABLE).convertToFormat(QImage::Format_ARGB32));
    // The icon belongs to the whole application and would otherwise stay set for the tests that
    // follow.
    QApplication::setWindowIcon(QIcon());
}

TEST_F(ChildTest, KeysCloseResizeAndSizeTheWindow)
{
    frame.showMDI(QRect(0, 0, 900, 650));
    // The main window takes F5 too: the child window's command comes first.
    TActionList mainActions(frame.main.get(), QStringLiteral("alMain"));
    int mainRefreshes = 0;
    mainActions.AddAction(QStringLiteral("aRefresh"), QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5))->OnExecute =
        [&](TAction *) { ++mainRefreshes; };
    TestChild *child = OpenChild();
    child->edit->setFocus();
    // The shortcuts depend on the active window, so the keys must not be sent before the main
    // window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.main.get()));
    QTest::keyClick(child->edit, Qt::Key_F5);
    EXPECT_EQ(child->WindowState(), wsMaximized);
    EXPECT_EQ(mainRefreshes, 0);
    QTest::keyClick(child->edit, Qt::Key_F5);
    EXPECT_EQ(child->WindowState(), wsNormal);

    // A place that cannot be the default one, which would start at 1, 1; this way Ctrl+D has a
    // visible effect.
    child->SetBounds(40, 40, 200, 150);
    // Every command hides the completion list first.
    struct Popup : IInsightPopup {
        QWidget window;
        int cleared = 0;
        QWidget *PopupWindow() override { return &window; }
        void ClearItems() override { ++cleared; }
    } popup;
    SetInsightPopup(&popup);
    popup.window.show();
    QTest::keyClick(child->edit, Qt::Key_D, Qt::ControlModifier);
    EXPECT_NE(child->Bounds(), QRect(40, 40, 200, 150)) << "Ctrl+D: default size";
    EXPECT_FALSE(popup.window.isVisible());
    EXPECT_EQ(popup.cleared, 1);
    // The popup is a local object, so the registration has to end before it goes out of scope.
    SetInsightPopup(nullptr);

    QPointer<TestChild> gone(child);
    QTest::keyClick(child->edit, Qt::Key_F4, Qt::ControlModifier);
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull()) << "Ctrl+F4 closes";
    EXPECT_TRUE(frame.area->subWindowList().isEmpty());

    TestChild *second = OpenChild();
    frame.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.main.get()));
    // Lets the panel take the keyboard focus, so that F5 starts outside the child window even
    // though one is open.
    frame.panel->setFocusPolicy(Qt::StrongFocus);
    frame.panel->setFocus();
    QTest::keyClick(frame.panel, Qt::Key_F5);
    EXPECT_EQ(mainRefreshes, 1) << "outside child windows the main window's";
    second->edit->setFocus();
    QPointer<TestChild> alsoGone(second);
    QTest::keyClick(second->edit, Qt::Key_F3, Qt::AltModifier);
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alsoGone.isNull()) << "Alt+F3 closes";
}

TEST_F(ChildTest, ActivationEntersTheWindowManagerAndClosingLeavesIt)
{
    frame.showMDI(QRect(0, 0, 900, 650));
    frame.windowsPageShown = true;
    TestChild *a = OpenChild(QStringLiteral("a"));
    TestChild *b = OpenChild(QStringLiteral("b"));
    // The sequence a, b, a brings one window forward twice. The list must neither hold it twice
    // nor move it, while the active window does change.
    frame.area->setActiveSubWindow(a->MDISubWindow());
    frame.area->setActiveSubWindow(b->MDISubWindow());
    frame.area->setActiveSubWindow(a->MDISubWindow());
    ASSERT_EQ(manager.Count(), 2);
    EXPECT_EQ(manager.Items(0), a) << "in the order of first activation";
    EXPECT_EQ(manager.Items(1), b);
    EXPECT_EQ(manager.ActiveWindow(), a);
    EXPECT_GT(frame.windowsPageRefreshes, 0);

    manager.SetActiveWindow(b);
    EXPECT_EQ(frame.area->activeSubWindow(), b->MDISubWindow()) << "brought to the front";
    CloseChild(b);
    EXPECT_EQ(manager.Count(), 1);
    EXPECT_EQ(manager.ActiveWindow(), a) << "the area activated the one left";
    // Only the entry goes; the window itself stays open, and the test closes it at the end.
    manager.RemoveWindow(a);
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(manager.ActiveWindow(), nullptr) << "the active window left";
    // Neither a null window nor the closing of one that is no longer listed may upset the manager.
    manager.RemoveWindow(nullptr);
    CloseChild(a);
}

TEST_F(ChildTest, OnlyChildTakesTheStoredChildStateAndClosingStoresIt)
{
    frame.showMDI(QRect(0, 0, 900, 650));
    TestChild *child = OpenChild();
    child->SetWindowState(wsMaximized);
    CloseChild(child);
    EXPECT_EQ(scope.settings.GetMDIChildState(), wsMaximized);
    TestChild *next = OpenChild(QStringLiteral("next"));
    EXPECT_EQ(next->WindowState(), wsMaximized) << "the only child window";
    next->SetWindowState(wsNormal);
    // The first window was closed maximised and none has closed since, so that state is still the
    // stored one. It must not pass to this window, because another child is open.
    TestChild *another = OpenChild(QStringLiteral("another"));
    EXPECT_EQ(another->WindowState(), wsNormal);
    // Minimised is not stored as it is, since the next window opened alone would then come up as
    // an icon. The stored state turns from maximised to normal.
    another->SetWindowState(wsMinimized);
    CloseChild(another);
    EXPECT_EQ(scope.settings.GetMDIChildState(), wsNormal) << "a minimised window stores normal";
    CloseChild(next);
}

TEST_F(ChildTest, BarLayoutIsUsedOnlyWhenStoredByThisBuild)
{
    const QString bars = kFormsKey + QStringLiteral("\\Child\\Bars");
    TestChild *first = OpenChild();
    // Both bars are hidden before saving, so the one that comes back on reopening does so because
    // it may not be closed.
    first->extra->SetVisible(false);
    first->toolBar->SetVisible(false);
    CloseChild(first);
    Registry reg;
    ASSERT_TRUE(reg.openKey(bars, false));
    ASSERT_TRUE(ProgramFileAge().has_value());
    EXPECT_EQ(reg.readInteger(QString::fromLatin1(BAR_AGE_VALUE)), *ProgramFileAge()) << "stamped when saved";

    TestChild *second = OpenChild();
    EXPECT_FALSE(second->extra->Visible()) << "the stored layout";
    EXPECT_TRUE(second->toolBar->Visible()) << "a bar the user may not close is shown again";
    second->extra->SetVisible(false);
    CloseChild(second);

    ASSERT_TRUE(reg.openKey(bars, false));
    // One more than the real age gives a stamp that cannot match this program file, so the layout
    // stored with it must be refused.
    reg.writeInteger(QString::fromLatin1(BAR_AGE_VALUE), *ProgramFileAge() + 1);
    TestChild *third = OpenChild();
    EXPECT_TRUE(third->extra->Visible()) << "a layout of another build: the designed one";
    ASSERT_TRUE(reg.openKey(bars, false));
    // The window is still open at this point, so the right stamp was written on opening and not by
    // a later save.
    EXPECT_EQ(reg.readInteger(QString::fromLatin1(BAR_AGE_VALUE)), *ProgramFileAge());

    // A layout shared by the windows of one kind replaces the window's own key.
    third->sharedBars = QStringLiteral("\\Software\\Korvane\\Tidewell\\Forms\\ChildTest\\CommonBars\\Test");
    third->extra->SetVisible(false);
    CloseChild(third);
    EXPECT_FALSE(Registry().keyExists(bars));
    EXPECT_TRUE(Registry().keyExists(kFormsKey + QStringLiteral("\\CommonBars\\Test")));
}

TEST_F(ChildTest, MinimisedWindowIsRegisteredWhenItsStateLoads)
{
    const QRect work = WorkArea();
    frame.placeFloating(QRect(work.x(), work.y(), work.width(), 60), QRect(work.x(), work.y() + 62, 200, 300));
    Registry reg;
    ASSERT_TRUE(reg.openKey(kFormsKey + QStringLiteral("\\Child"), true));
    // The state is written by hand as a closed window would leave it. MDI 0 matches the floating
    // style, without which the placement would not apply, and WinState 1 stands for minimised.
    reg.writeInteger(QStringLiteral("MDI"), 0);
    reg.writeInteger(QStringLiteral("Version"), 2);
    reg.writeInteger(QStringLiteral("WinState"), 1);
    std::unique_ptr<TestChild> child(CreateForm<TestChild>());
    child->SetObjectName(QStringLiteral("orders"));
    EXPECT_EQ(child->WindowState(), wsMinimized);
    // The window has not been shown, so its entry in the manager cannot come from being activated;
    // loading the minimised state has to make it.
    EXPECT_EQ(manager.IndexOf(child.get()), 0);
    child->SetObjectName(QStringLiteral("other"));
    EXPECT_TRUE(child->StateLoaded());
}

TEST_F(ChildTest, LanguageChangeTranslatesTheWindowFromItsLocalizationName)
{
    langfixtures::LanguageFolder folder;
    const QString first = folder.write(QStringLiteral("one.lng"), "[fmShared]\r\nlaTitle.Caption=\"Eins\"\r\n");
    // The second file also has a section named after the form itself, with a wrong text. If the
    // lookup used the object name, the label would read "Falsch".
    const QString second = folder.write(QStringLiteral("two.lng"), "[fmShared]\r\nlaTitle.Caption=\"Zwei\"\r\n"
                                                                   "[fmTestChild]\r\nlaTitle.Caption=\"Falsch\"\r\n");
    TQLanguageSource source;
    langfixtures::SetLanguages(source, {QStringLiteral("One=") + first, QStringLiteral("Two=") + second});
    SetLocalizedMessageSource(&source);
    source.SetActiveLanguage(0);
    // Made with new and not through CreateForm, because the localization name has to be set before
    // Create translates the window.
    std::unique_ptr<TestChild> child(new TestChild);
    child->localizationName = QStringLiteral("fmShared");
    child->Create();
    EXPECT_EQ(child->title->text(), QStringLiteral("Eins")) << "made in its language";
    source.SetActiveLanguage(1);
    EXPECT_EQ(child->title->text(), QStringLiteral("Zwei")) << "the section of its localization name";
    EXPECT_FALSE(child->Localizing());
    // With no language the text from the constructor must return, so the window has to keep it
    // through both translations.
    source.SetActiveLanguage(-1);
    EXPECT_EQ(child->title->text(), QStringLiteral("Title"));
    // The source is a local object, so the global registration is cleared before it is destroyed.
    SetLocalizedMessageSource(nullptr);
}

} // namespace
