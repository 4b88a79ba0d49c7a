// The bar and dock layer: docking rules, layouts, links, drop-downs, idle updates and dock extents.
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/bars/FormStorage.h"
#include "platform/classes/ControlLook.h"
#include "platform/registry/Registry.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabWidget>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A form with the four docks of a child window.
struct BarForm {
    // The fixture owns only the form. The manager is made on the form and the docks by the
    // manager, so none of these pointers may be used once the form is gone.
    BarForm()
    {
        form = std::make_unique<QWidget>();
        form->setObjectName(QStringLiteral("fmBars"));
        form->resize(640, 480);
        bm = new TBarManager(form.get(), QStringLiteral("bm"));
        dcTop = bm->AddDockControl(QStringLiteral("dcTop"), dsTop);
        dcLeft = bm->AddDockControl(QStringLiteral("dcLeft"), dsLeft);
        dcBottom = bm->AddDockControl(QStringLiteral("dcBottom"), dsBottom);
        dcRight = bm->AddDockControl(QStringLiteral("dcRight"), dsRight);
    }
    // Call it after the bars are added. Docked positions mean something only once the window is
    // laid out, so it waits for the window to appear and then briefly for pending layout events.
    void show()
    {
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QTest::qWait(20);
    }
    std::unique_ptr<QWidget> form;
    TBarManager *bm;
    TDockControl *dcTop, *dcLeft, *dcBottom, *dcRight;
};

// Runs the event loop for a while, so that it also waits for events (goes idle) in between.
void RunEventLoop(int Ms)
{
    QEventLoop loop;
    // The timer is what ends the loop. Between events exec blocks, which lets the application go
    // idle; merely processing the pending events would not wait like that.
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Works for bars shown as a tool bar. The result is null if the item has no button there, and the
// callers use it unchecked, so the item must be linked to that bar first.
QToolButton *buttonFor(TBar *bar, QAction *item)
{
    return qobject_cast<QToolButton *>(bar->ToolBar()->widgetForAction(item));
}

TEST(Bars, DockingRulesFollowTheNotDockingSetTheDockAndTheHandler)
{
    BarForm f;
    // The last argument makes this a fixed dock. It lies at the top, a side the tool bar may use,
    // and still refuses it in the table below.
    TDockControl *dcMenu = f.bm->AddDockControl(QStringLiteral("dcMenu"), dsTop, false);
    TBar *tool = f.bm->AddBar(QStringLiteral("ToolBar"), QStringLiteral("Tools"), f.dcTop,
                              {.NotDocking = {dsLeft, dsRight}, .AllowClose = false});
    // dsNone in the set stands for floating, so this bar must stay docked, while the tool bar
    // above leaves dsNone out and may float.
    TBar *message = f.bm->AddBar(QStringLiteral("MessageWindow"), QStringLiteral("Message"), f.dcBottom,
                                 {.Kind = TBarKind::Container, .NotDocking = {dsNone, dsLeft, dsRight}});
    TBar *free = f.bm->AddBar(QStringLiteral("Free"), QStringLiteral("Free"), f.dcLeft);

    // A null dock means floating. The third bar has no restrictions and shows the default, which
    // allows another side as well as floating.
    struct Case {
        TBar *bar;
        TDockControl *dock;
        bool allowed;
    } cases[] = {
        {tool, f.dcTop, true},      {tool, f.dcBottom, true},    {tool, f.dcLeft, false},
        {tool, f.dcRight, false},   {tool, nullptr, true},       {tool, dcMenu, false},
        {message, f.dcTop, true},   {message, f.dcBottom, true}, {message, f.dcLeft, false},
        {message, nullptr, false},  {free, f.dcRight, true},     {free, nullptr, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(f.bm->CanDock(c.bar, c.dock), c.allowed)
            << c.bar->Name().toStdString() << " -> " << (c.dock ? c.dock->objectName().toStdString() : "float");

    // What Qt lets the user do follows the rules.
    EXPECT_EQ(tool->ToolBar()->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
    // Follows from the tool bar's set, which bars the left and right sides but not dsNone.
    EXPECT_TRUE(tool->ToolBar()->isFloatable());
    EXPECT_FALSE(tool->ToolBar()->toggleViewAction()->isEnabled()) << "a bar that may not close";
    EXPECT_EQ(message->DockWidget()->allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    EXPECT_FALSE(message->DockWidget()->features() & QDockWidget::DockWidgetFloatable);
    EXPECT_TRUE(message->DockWidget()->features() & QDockWidget::DockWidgetClosable);

    // A form's own rule refuses the bottom to every bar.
    f.bm->OnDocking = [&](TBarManager *, TBar *, TDockControl *dock, bool &allow) {
        // Only the bottom is overruled. For other docks allow keeps the value it came with, so the
        // sides refused by the NotDocking sets stay refused.
        if (dock == f.dcBottom)
            allow = false;
    };
    // The areas handed to Qt were worked out under the old rules, so they are worked out again
    // after the handler is set. Top and bottom minus the bottom leaves only the top for both bars.
    f.bm->UpdateDockingRules();
    EXPECT_FALSE(f.bm->CanDock(tool, f.dcBottom));
    EXPECT_EQ(tool->ToolBar()->allowedAreas(), Qt::TopToolBarArea);
    EXPECT_EQ(message->DockWidget()->allowedAreas(), Qt::TopDockWidgetArea);
}

TEST(Bars, BarsShareRowsUnlessTheyTakeOneAlone)
{
    BarForm f;
    TBar *a = f.bm->AddBar(QStringLiteral("A"), QStringLiteral("A"), f.dcTop);
    TBar *b = f.bm->AddBar(QStringLiteral("B"), QStringLiteral("B"), f.dcTop);
    // The expected rows are A and B, then C, then D. D is an ordinary bar and would share a row
    // with its neighbour if C did not close its row behind it as well.
    TBar *c = f.bm->AddBar(QStringLiteral("C"), QStringLiteral("C"), f.dcTop, {.WholeRow = true});
    TBar *d = f.bm->AddBar(QStringLiteral("D"), QStringLiteral("D"), f.dcTop);
    // Gives each bar one button named after it, A1 for bar A, so that there is something to lay
    // out.
    for (TBar *bar : {a, b, c, d})
        bar->ItemLinks().Add(f.bm->AddButton(bar->Name() + QStringLiteral("1"), bar->Name()));
    f.show();
    EXPECT_EQ(a->DockedTop(), b->DockedTop()) << "two bars of one row";
    EXPECT_LT(a->DockedLeft(), b->DockedLeft());
    EXPECT_GT(c->DockedTop(), b->DockedTop()) << "a whole-row bar starts a row";
    EXPECT_GT(d->DockedTop(), c->DockedTop()) << "and leaves it to itself";
    // Counts bars and not rows: four bars in three rows.
    EXPECT_EQ(CountDockedBars(f.dcTop), 4);
}

TEST(Bars, DockExtentIsTheDistanceToTheNextBar)
{
    BarForm f;
    TBar *tool = f.bm->AddBar(QStringLiteral("ToolBar"), QStringLiteral("Tools"), f.dcLeft);
    tool->ItemLinks().Add(f.bm->AddButton(QStringLiteral("bbOne"), QStringLiteral("One")));
    auto *tree = new QLabel(QStringLiteral("explorer"));
    auto *container = f.bm->AddItem<TBarContainerItem>(QStringLiteral("bccExplorer"));
    // The control reaches the bar in two steps: the item wraps the label here, and linking the
    // item to the container bar below puts the label into its dock widget.
    container->SetControl(tree);
    TBar *explorer = f.bm->AddBar(QStringLiteral("ExplorerWindow"), QStringLiteral("Explorer"), f.dcLeft,
                                  {.Kind = TBarKind::Container});
    explorer->ItemLinks().Add(container);
    f.show();

    EXPECT_EQ(CountDockedBars(f.dcLeft), 2);
    EXPECT_EQ(CountDockedBars(f.dcRight), 0);
    EXPECT_EQ(CountDockedBars(nullptr), 0);
    EXPECT_EQ(explorer->DockWidget()->widget(), tree) << "the container bar holds the control";
    // Both bars stand in the left dock, so the space taken by the first one is measured sideways,
    // from its left edge to that of the next bar.
    const int distance = explorer->DockedLeft() - tool->DockedLeft();
    EXPECT_GT(distance, 0);
    EXPECT_EQ(GetBarDockExtent(tool), distance) << "the first of two left-docked bars";
    EXPECT_EQ(GetBarDockExtent(explorer), explorer->DockedLeft()) << "the last bar: its own position";
    EXPECT_EQ(GetBarDockExtent(nullptr), 0);

    // Hiding leaves the bar assigned to its dock, yet it takes up no room, so its extent is 0 and
    // the count drops from two to one.
    tool->SetVisible(false);
    EXPECT_EQ(GetBarDockExtent(tool), 0) << "a hidden bar";
    EXPECT_EQ(CountDockedBars(f.dcLeft), 1);

    // A null dock makes the bar float. The short wait lets the floating window get its size before
    // the height is compared.
    explorer->SetDockControl(nullptr);
    QTest::qWait(20);
    EXPECT_EQ(explorer->DockControl(), nullptr);
    EXPECT_EQ(GetBarDockExtent(explorer), tree->height()) << "a floating bar: its client height";

    container->SetControl(nullptr);
    EXPECT_EQ(explorer->DockWidget()->widget(), nullptr) << "the bar gives its control up";
}

TEST(Bars, LinkedItemShowsItsStateInEveryBarAndMenu)
{
    BarForm f;
    TBar *one = f.bm->AddBar(QStringLiteral("One"), QStringLiteral("One"), f.dcTop);
    TBar *two = f.bm->AddBar(QStringLiteral("Two"), QStringLiteral("Two"), f.dcBottom);
    // The item is itself a QAction, as the menu check further down shows. Tool buttons and menus
    // display the one object, so there is no state to copy between them.
    auto *check = f.bm->AddButton(QStringLiteral("bbCheck"), QStringLiteral("Check"));
    check->SetButtonStyle(TBarButtonStyle::Checked);
    auto *sub = f.bm->AddItem<TBarSubItem>(QStringLiteral("siView"));
    sub->SetCaption(QStringLiteral("View"));
    one->ItemLinks().Add(check);
    two->ItemLinks().Add(check);
    // The second argument begins a group. The actions of this bar are then the check item, a
    // separator and the submenu, which puts the separator at index 1.
    two->ItemLinks().Add(sub, true);
    sub->ItemLinks().Add(check);
    f.show();

    // Only bars count. The submenu links the item too but does not add a third entry.
    EXPECT_EQ(f.bm->BarsLinking(check).size(), 2);
    // A real click on one button goes through the shared item, so it must reach the item's own
    // state and the button in the other bar.
    buttonFor(one, check)->click();
    EXPECT_TRUE(check->Down());
    EXPECT_TRUE(buttonFor(one, check)->isChecked());
    EXPECT_TRUE(buttonFor(two, check)->isChecked()) << "the other bar shows the same state";
    EXPECT_TRUE(sub->Menu()->actions().contains(check));

    // Set on the item and read from a button, the opposite direction to the click above.
    check->setEnabled(false);
    EXPECT_FALSE(buttonFor(two, check)->isEnabled());
    // A separator stands before the submenu, none before a first item.
    EXPECT_TRUE(two->ToolBar()->actions().at(1)->isSeparator());
    EXPECT_FALSE(one->ToolBar()->actions().at(0)->isSeparator());

    // The item is linked in two bars and a submenu. Each has to forget it here, or it would keep a
    // pointer to a deleted object. The pointer must not be used after this line.
    delete check;
    EXPECT_EQ(one->ItemLinks().Count(), 0) << "a freed item leaves its links";
    EXPECT_EQ(sub->ItemLinks().Count(), 0);
}

TEST(Bars, DropDownAndSubmenuAreBuiltAgainOnEachOpening)
{
    BarForm f;
    TBar *bar = f.bm->AddBar(QStringLiteral("ToolBar"), QStringLiteral("Tools"), f.dcTop);
    TBarPopupMenu *menu = f.bm->AddPopupMenu(QStringLiteral("pmDBList"));
    auto *list = f.bm->AddButton(QStringLiteral("bbDBList"), QStringLiteral("Databases"));
    list->SetButtonStyle(TBarButtonStyle::DropDown);
    list->SetDropDownMenu(menu);
    // Makes a click on any part of the button open the menu, which Qt calls InstantPopup; the
    // check after showing the form relies on it.
    list->SetDropDownOnClick(true);
    bar->ItemLinks().Add(list);
    int openings = 0;
    // Rebuilds the list just before the menu appears. Deleting an old item also takes it out of
    // the links, so no separate removal is needed. The first opening makes one entry and the
    // second makes two; without the deletion the second would show three.
    menu->OnPopup = [&](TBarPopupMenu *sender) {
        ++openings;
        for (QAction *old : sender->ItemLinks().Items())
            delete old;
        for (int i = 0; i < openings; ++i)
            sender->ItemLinks().Add(f.bm->AddButton(QStringLiteral("db%1").arg(i), QStringLiteral("db%1").arg(i)));
    };
    f.show();
    EXPECT_EQ(buttonFor(bar, list)->popupMode(), QToolButton::InstantPopup);

    for (int round = 1; round <= 2; ++round) {
        // popup returns at once, whereas exec would block the test until the menu closed.
        menu->popup(QPoint(10, 10));
        QTest::qWait(10);
        EXPECT_EQ(openings, round);
        EXPECT_EQ(menu->actions().size(), round) << "the menu shows the entries made while opening";
        menu->hide();
    }

    auto *sub = f.bm->AddItem<TBarSubItem>(QStringLiteral("siTools"));
    int subOpenings = 0;
    // This handler only adds, so entries pile up: tool1 at the first opening and tool2 at the
    // second, which gives the two actions checked at the end. A submenu therefore keeps its links
    // while closed.
    sub->OnPopup = [&](TBarSubItem *sender) {
        ++subOpenings;
        sender->ItemLinks().Add(f.bm->AddButton(QStringLiteral("tool%1").arg(subOpenings), QStringLiteral("t")));
    };
    bar->ItemLinks().Add(sub);
    sub->Menu()->popup(QPoint(10, 10));
    QTest::qWait(10);
    // The menu has to be closed in between, so that the next popup counts as a new opening and
    // calls the handler again.
    sub->Menu()->hide();
    sub->Menu()->popup(QPoint(10, 10));
    QTest::qWait(10);
    EXPECT_EQ(subOpenings, 2);
    EXPECT_EQ(sub->Menu()->actions().size(), 2);
    sub->Menu()->hide();
}

TEST(Bars, ComboLinksShareItsListAndSelection)
{
    BarForm f;
    TBar *one = f.bm->AddBar(QStringLiteral("One"), QStringLiteral("One"), f.dcTop);
    TBar *two = f.bm->AddBar(QStringLiteral("Two"), QStringLiteral("Two"), f.dcBottom);
    // One item stands behind several combo boxes: each link gets its own widget, and the item
    // holds the list and the selection they share.
    auto *combo = f.bm->AddItem<TBarCombo>(QStringLiteral("bcbObject"));
    int changes = 0;
    combo->OnChange = [&](TBarCombo *) { ++changes; };
    // The handler is already set at this point, and the count is still expected to be 1 after the
    // first selection, so filling the list does not report a change.
    combo->SetItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    one->ItemLinks().Add(combo);
    two->ItemLinks().Add(combo);
    f.show();
    ASSERT_EQ(combo->Controls().size(), 2);
    auto *first = qobject_cast<QComboBox *>(combo->Controls().at(0));
    auto *second = qobject_cast<QComboBox *>(combo->Controls().at(1));
    // Selecting in one widget moves the item and then the other widget. That second move must not
    // be reported again, hence exactly one change.
    first->setCurrentIndex(2);
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), QStringLiteral("c"));
    EXPECT_EQ(second->currentIndex(), 2);
    EXPECT_EQ(changes, 1);
    // Selecting from code reports a change just as the user's choice does, so a handler that sets
    // the index itself has to expect being called again.
    combo->SetItemIndex(0);
    EXPECT_EQ(first->currentText(), QStringLiteral("a"));
    EXPECT_EQ(changes, 2);
    // The new list has a single entry, and index 0 is still valid in it, so the selection stays
    // there. Both widgets take over the shorter list.
    combo->SetItems({QStringLiteral("x")});
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(second->count(), 1);
}

TEST(Bars, LayoutRoundTripThroughTheRegistry)
{
    const QString key = QStringLiteral("\\Software\\Korvane\\Tidewell\\Forms\\BarsTest\\Bars");
    // Removes what an earlier run may have stored, so the load below can only see the layout saved
    // in this run.
    Registry().deleteKey(key);
    // Builds the same bars in both forms. The names have to match, since they are what ties a
    // stored entry to a bar in the second form.
    auto make = [](BarForm &f) {
        f.bm->AddBar(QStringLiteral("Main"), QStringLiteral("Main"), f.dcTop)
            ->ItemLinks()
            .Add(f.bm->AddButton(QStringLiteral("bbA"), QStringLiteral("A")));
        f.bm->AddBar(QStringLiteral("Second"), QStringLiteral("Second"), f.dcTop)
            ->ItemLinks()
            .Add(f.bm->AddButton(QStringLiteral("bbB"), QStringLiteral("B")));
        f.bm->AddBar(QStringLiteral("Fixed"), QStringLiteral("Fixed"), f.dcTop, {.AllowClose = false})
            ->ItemLinks()
            .Add(f.bm->AddButton(QStringLiteral("bbC"), QStringLiteral("C")));
    };
    {
        // This form is gone before the next one is built, so the registry is the only way the
        // changes can reach it.
        BarForm f;
        make(f);
        f.show();
        // Three departures from the design: one bar moved, a closable bar hidden and a
        // non-closable bar hidden. AllowClose binds the user, not the code, so hiding the last one
        // works.
        f.bm->BarByName(QStringLiteral("Second"))->SetDockControl(f.dcBottom);
        f.bm->BarByName(QStringLiteral("Main"))->SetVisible(false);
        f.bm->BarByName(QStringLiteral("Fixed"))->SetVisible(false);
        f.bm->SaveToRegistry(key);
    }
    BarForm g;
    make(g);
    g.show();
    // The counters are attached after the bars are built and shown, so they count only what
    // loading changes.
    int visibleNotices = 0, dockNotices = 0;
    g.bm->OnBarVisibleChange = [&](TBarManager *, TBar *) { ++visibleNotices; };
    g.bm->OnBarDockingStyleChange = [&](TBarManager *, TBar *) { ++dockNotices; };
    ASSERT_TRUE(g.bm->LoadFromRegistry(key));
    QTest::qWait(20);
    EXPECT_EQ(g.bm->BarByName(QStringLiteral("Second"))->DockControl(), g.dcBottom);
    EXPECT_FALSE(g.bm->BarByName(QStringLiteral("Main"))->Visible());
    EXPECT_FALSE(g.bm->BarByName(QStringLiteral("Fixed"))->Visible());
    // Main and Fixed go from visible to hidden, which makes two notices; only Second changes its
    // dock, which makes one. Bars whose state stays the same cause none.
    EXPECT_EQ(visibleNotices, 2);
    EXPECT_EQ(dockNotices, 1);

    // The user has no way to bring back a bar that may not be closed, so it must not stay hidden
    // after loading. Main can be switched on again by the user and keeps its stored state.
    g.bm->ShowHiddenNonClosableBars();
    EXPECT_TRUE(g.bm->BarByName(QStringLiteral("Fixed"))->Visible()) << "a bar the user may not close";
    EXPECT_FALSE(g.bm->BarByName(QStringLiteral("Main"))->Visible());

    // Goes back to the state the bars were created with, not to the stored layout: Second returns
    // to the top and Main is shown.
    g.bm->ResetToDesign();
    QTest::qWait(20);
    EXPECT_EQ(g.bm->BarByName(QStringLiteral("Second"))->DockControl(), g.dcTop);
    EXPECT_TRUE(g.bm->BarByName(QStringLiteral("Main"))->Visible());

    // A missing key and bytes that are no layout are both answered with false, so a first start
    // without stored settings needs no special handling.
    EXPECT_FALSE(g.bm->LoadFromRegistry(key + QStringLiteral("\\Missing")));
    EXPECT_FALSE(g.bm->LoadLayout(QByteArray("not a layout")));
}

TEST(Bars, FixedDockHoldsTheMainMenuAboveTheOtherBars)
{
    BarForm f;
    TDockControl *dcMenu = f.bm->AddDockControl(QStringLiteral("dcMenu"), dsTop, false);
    // The set forbids every side and floating, yet the bar stands in the dock given to AddBar. The
    // rules limit later moves, not the first placement.
    TBar *menu = f.bm->AddBar(QStringLiteral("MainMenu"), QStringLiteral("Main Menu"), dcMenu,
                              {.Kind = TBarKind::MainMenu, .NotDocking = {dsNone, dsLeft, dsTop, dsRight, dsBottom},
                               .AllowClose = false, .WholeRow = true});
    auto *file = f.bm->AddItem<TBarSubItem>(QStringLiteral("siFile"));
    file->SetCaption(QStringLiteral("&File"));
    menu->ItemLinks().Add(file);
    TBar *tools = f.bm->AddBar(QStringLiteral("Tools"), QStringLiteral("Tools"), f.dcTop);
    tools->ItemLinks().Add(f.bm->AddButton(QStringLiteral("bbX"), QStringLiteral("X")));
    f.bm->SetUseF10(true);
    f.show();
    EXPECT_EQ(menu->DockControl(), dcMenu);
    EXPECT_EQ(menu->MenuBar()->actions(), QList<QAction *>{file});
    // The menu's dock was added after the ordinary top dock and still lies above it, so the order
    // of creation does not decide this.
    EXPECT_LT(menu->Geometry().bottom(), tools->Geometry().top());
    // The dock reports its position without the fixed dock above it, so its top is that of the
    // first ordinary bar.
    EXPECT_EQ(f.dcTop->Top(), tools->Geometry().top());
    EXPECT_FALSE(f.bm->CanDock(tools, dcMenu));
    // The key goes to the form itself; the test below covers a key pressed in a nested control.
    QTest::keyClick(f.form.get(), Qt::Key_F10);
    EXPECT_EQ(menu->MenuBar()->activeAction(), file) << "F10 opens the main menu";
}

// F10 belongs to the form with the menu bar: a form inside it with bars but no menu of its own
// (a docked window) does not take the key.
TEST(Bars, FTenInAFormWithoutAMenuOpensTheMenuOfTheFormAroundIt)
{
    BarForm f;
    TDockControl *dcMenu = f.bm->AddDockControl(QStringLiteral("dcMenu"), dsTop, false);
    f.bm->SetUseF10(true);
    TBar *menu = f.bm->AddBar(QStringLiteral("MainMenu"), QStringLiteral("Main Menu"), dcMenu,
                              {.Kind = TBarKind::MainMenu, .AllowClose = false, .WholeRow = true});
    auto *file = f.bm->AddItem<TBarSubItem>(QStringLiteral("siFile"));
    file->SetCaption(QStringLiteral("&File"));
    menu->ItemLinks().Add(file);
    // Placed in the outer client area, so the inner manager sits between the focused control and
    // the outer menu.
    auto *inner = new QWidget(f.bm->ClientArea());
    auto *innerBars = new TBarManager(inner, QStringLiteral("bmInner"));
    innerBars->AddBar(QStringLiteral("Tools"), QStringLiteral("Tools"), innerBars->AddDockControl(QStringLiteral("dcTop"), dsTop));
    // Both managers listen for F10. The inner one has no menu bar to open and must let the key
    // pass to the outer one.
    innerBars->SetUseF10(true);
    auto *edit = new QLineEdit(innerBars->ClientArea());
    (new QVBoxLayout(f.bm->ClientArea()))->addWidget(inner);
    f.show();
    // The key is sent to the innermost control, so it meets the inner form before the outer one.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F10);
    EXPECT_EQ(menu->MenuBar()->activeAction(), file);
}

TEST(Bars, SchemeLookReachesBarsButtonsAndMenus)
{
    BarForm f;
    TBar *bar = f.bm->AddBar(QStringLiteral("Tools"), QStringLiteral("Tools"), f.dcTop);
    auto *button = f.bm->AddButton(QStringLiteral("bbA"), QStringLiteral("A"));
    bar->ItemLinks().Add(button);
    TBarPopupMenu *menu = f.bm->AddPopupMenu(QStringLiteral("pm"));
    // The style is set after the bar, button and menu exist, so it has to be applied to what is
    // already there. The menu is linked to no bar and must be reached through the manager.
    f.bm->SetStyle(TBarManagerStyle::Flat);
    EXPECT_EQ(ControlLook::PanelOf(bar->ToolBar()), ControlLook::Panel::Flat);
    EXPECT_EQ(ControlLook::PanelOf(menu), ControlLook::Panel::Flat);
    EXPECT_EQ(buttonFor(bar, button)->style(), ControlLook::Style());
    // Switching back shows that the look follows the style both ways and that the flat look does
    // not stick.
    f.bm->SetStyle(TBarManagerStyle::Standard);
    EXPECT_EQ(ControlLook::PanelOf(bar->ToolBar()), ControlLook::Panel::Raised);
    EXPECT_EQ(ControlLook::PanelOf(menu), ControlLook::Panel::Raised);
}

TEST(ActionLists, UpdateHandlersRunWhenTheApplicationGoesIdle)
{
    QWidget form;
    auto *edit = new QLineEdit(&form);
    TActionList list(&form, QStringLiteral("alMain"));
    TAction *save = list.AddAction(QStringLiteral("aSave"), QStringLiteral("Save"), QKeySequence(Qt::Key_F2));
    bool dirty = true;
    int updates = 0;
    // Takes the enabled state from the variable each time it runs, so changing dirty has no effect
    // on the action until the next idle update.
    save->OnUpdate = [&](TAction *a) {
        ++updates;
        a->setEnabled(dirty);
    };
    int runs = 0;
    save->OnExecute = [&](TAction *) { ++runs; };

    // The form has not been shown yet. The loop does go idle, but the list skips its handlers
    // while its window is hidden.
    RunEventLoop(30);
    EXPECT_EQ(updates, 0) << "a hidden window's list is not updated";
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Showing the form may already have run the handler with dirty still true. For that reason the
    // checks ask only for some update and for the final state, not for an exact count.
    dirty = false;
    RunEventLoop(30);
    EXPECT_GT(updates, 0);
    EXPECT_FALSE(save->isEnabled()) << "the update handler disabled it at idle";
    // Qt ignores trigger on a disabled action, so the execute handler is not reached.
    save->trigger();
    EXPECT_EQ(runs, 0) << "a disabled action does not run";

    dirty = true;
    RunEventLoop(30);
    EXPECT_TRUE(save->isEnabled());
    // Qt delivers a shortcut only in the active window, so the test waits for activation before
    // sending the key to the line edit.
    form.activateWindow();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(runs, 1) << "the shortcut runs it while the focus is in the form";

    // The list's handler comes first and may take the command.
    list.OnExecute = [](TAction *, bool &handled) { handled = true; };
    // The list's handler sets handled, which keeps the action's own handler from running, so the
    // count stays at 1 although the action is enabled.
    save->trigger();
    EXPECT_EQ(runs, 1);
}

TEST(FormStorage, PlacementPropertiesAndValuesRoundTrip)
{
    const QString key = QStringLiteral("\\Software\\Korvane\\Tidewell\\Forms");
    // Deletes just the section used here, so values from an earlier run cannot make the restore
    // succeed.
    Registry().deleteKey(key + QStringLiteral("\\StorageTest"));
    // Each form is built with the same object names, because the stored properties are found by
    // name. The starting values, page 0 and a height of 120, differ from those saved later.
    auto build = [&key](QWidget &form) {
        form.setObjectName(QStringLiteral("fmStorage"));
        auto *tabs = new QTabWidget(&form);
        tabs->setObjectName(QStringLiteral("pcPages"));
        for (const char *name : {"tsOne", "tsTwo"}) {
            auto *page = new QWidget;
            page->setObjectName(QLatin1String(name));
            tabs->addTab(page, QLatin1String(name));
        }
        auto *panel = new QWidget(&form);
        panel->setObjectName(QStringLiteral("paMessage"));
        panel->resize(100, 120);
        auto *storage = new TFormStorage(&form);
        // The file name is a registry path here, and the section becomes a subkey of it, the one
        // deleted at the start.
        storage->SetIniFileName(key);
        storage->SetIniSection(QStringLiteral("StorageTest"));
        storage->SetOptions({fpPosition});
        storage->SetVersion(2);
        // Each entry is an object name and a property, split by a dot. Only what is listed is
        // stored, together with the placement and the named values.
        storage->SetStoredProps({QStringLiteral("pcPages.ActivePage"), QStringLiteral("paMessage.Height")});
        storage->AddStoredValue(QStringLiteral("WinState"));
        return storage;
    };
    {
        QWidget form;
        TFormStorage *storage = build(form);
        form.setGeometry(50, 60, 300, 200);
        form.findChild<QTabWidget *>()->setCurrentIndex(1);
        // 77 instead of the 120 from build, so the height checked after restoring can only come
        // from storage.
        form.findChild<QWidget *>(QStringLiteral("paMessage"))->resize(100, 77);
        storage->SetStoredValue(QStringLiteral("WinState"), 2);
        storage->SaveFormPlacement();
    }
    QWidget form;
    TFormStorage *storage = build(form);
    ASSERT_TRUE(storage->RestoreFormPlacement());
    EXPECT_EQ(form.geometry().size(), QSize(300, 200));
    EXPECT_EQ(form.findChild<QTabWidget *>()->currentIndex(), 1);
    EXPECT_EQ(form.findChild<QWidget *>(QStringLiteral("paMessage"))->height(), 77);
    EXPECT_EQ(storage->StoredValue(QStringLiteral("WinState")).toInt(), 2);

    // Another version leaves everything as it is.
    QWidget other;
    TFormStorage *older = build(other);
    // The values were saved as version 2. Asking as version 1 refuses them as a whole, so the tab
    // stays on the first page instead of moving to the stored second one.
    older->SetVersion(1);
    EXPECT_FALSE(older->RestoreFormPlacement());
    EXPECT_EQ(other.findChild<QTabWidget *>()->currentIndex(), 0);

    // A section under which nothing was saved gives the same plain false.
    older->SetIniSection(QStringLiteral("Missing"));
    EXPECT_FALSE(older->RestoreFormPlacement());
}

} // namespace
