// The designer's box base classes: geometry and hit codes, moving and sizing with their minimums,
// display modes, the caption buttons, keys, menus and the editor window's close.
#include "tests/visual/DesignerTestObjects.h"

#include "platform/Exception.h"

#include <QCloseEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Builds a message with the left button held. Callers pass the point in the same coordinates as
// the box's position, so rectangles taken from a box are first shifted by its top-left corner.
// Hover tests must clear Buttons themselves.
TvQDMouseMsg Msg(QPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier)
{
    TvQDMouseMsg m;
    m.Pos = P;
    m.Buttons = Qt::LeftButton;
    m.Modifiers = Mods;
    return m;
}
} // namespace

// Runs one table of points against the same box twice, with free sizing and with auto size, so
// each point carries two expected codes.
TEST(DesignerObjects, HitCodesOfABox)
{
    TvQDWorkArea wa(nullptr);
    TestBox *box = AddBox(wa, 100, 100, 200, 150, 3);
    const int ch = box->CaptionHeight();
    const int mid = 100 + ch / 2;
    // CloseButtonRect() and IconRect() count from the box's own corner, while HitTest() takes
    // diagram positions. The shift by (100, 100) brings them together.
    const QRect close = box->CloseButtonRect().translated(100, 100);
    const QRect icon = box->IconRect().translated(100, 100);
    // The box covers x 100 to 299 and y 100 to 249, so 99 and 300 miss it while 299 and 249 are
    // the last positions inside. A corner wins over the two sides that meet there. In the auto
    // size column an edge yields what lies under it: the caption along the top, rows elsewhere.
    const struct {
        QPoint p;
        int code;
        int autoSized;
    } cases[] = {
        {{99, 150}, vqd::htNone, vqd::htNone},       {{300, 150}, vqd::htNone, vqd::htNone},
        {{100, 150}, vqd::htLeft, vqd::htRows},      {{103, 150}, vqd::htLeft, vqd::htRows},
        {{150, 100}, vqd::htTop, vqd::htCaption},    {{299, 150}, vqd::htRight, vqd::htRows},
        {{150, 249}, vqd::htBottom, vqd::htRows},    {{100, 100}, vqd::htTopLeft, vqd::htCaption},
        {{100, 249}, vqd::htBottomLeft, vqd::htRows}, {{299, 100}, vqd::htTopRight, vqd::htCaption},
        {{299, 249}, vqd::htBottomRight, vqd::htRows}, {{150, mid}, vqd::htCaption, vqd::htCaption},
        {close.center(), vqd::htCloseButton, vqd::htCloseButton}, {icon.center(), vqd::htIcon, vqd::htIcon},
        {{200, 200}, vqd::htRows, vqd::htRows},
    };
    for (const auto &c : cases)
        EXPECT_EQ(box->HitTest(c.p), c.code) << c.p.x() << "," << c.p.y();
    // Auto-sized boxes have no resize zones (the size is set to the content first).
    box->SetAutoSize(true);
    // Switching auto size on has changed the bounds. Placing the box again restores the 200 by 150
    // for which the points were chosen; otherwise 299 and 249 would no longer be its edges.
    box->Place(100, 100, 200, 150);
    for (const auto &c : cases)
        EXPECT_EQ(box->HitTest(c.p), c.autoSized) << "auto size " << c.p.x() << "," << c.p.y();
    // A caption-only box is its caption, without resize zones.
    box->SetAutoSize(false);
    // Auto size is off again by now, so the missing resize zones come from the display mode and
    // not from the earlier setting.
    box->SetDisplayMode(0);
    EXPECT_EQ(box->HitTest(QPoint(100, 100 + ch / 2)), vqd::htCaption);
    EXPECT_EQ(box->HitTest(icon.center()), vqd::htIcon);
    // The caption ends at y = 100 + ch - 1. The next line down is already outside, although the
    // box keeps its full height for later.
    EXPECT_EQ(box->HitTest(QPoint(150, 100 + ch)), vqd::htNone);
}

// Follows one box through a chain of calls, so each expectation builds on the bounds left by the
// previous step. At the start the right edge is at 300 and the bottom edge at 250.
TEST(DesignerObjects, ResizeAndMoveKeepTheirMinimums)
{
    TvQDWorkArea wa(nullptr);
    TestBox *box = AddBox(wa, 100, 100, 200, 150, 3);
    const int ch = box->CaptionHeight();
    int changes = 0;
    wa.OnChange = [&](QObject *) { ++changes; };

    // The argument is a distance, not a position. Moving the left edge from 100 by 500 would pass
    // the right edge, so the width stops at ch + 40 and Left() becomes 300 - (ch + 40).
    box->ResizeLeft(500);
    EXPECT_EQ(box->Width(), ch + 40);
    EXPECT_EQ(box->Left() + box->Width(), 300) << "the right edge stays";
    EXPECT_EQ(changes, 1);
    // The width is already at its minimum, so a further push to the right changes nothing, and
    // OnChange must stay silent.
    box->ResizeLeft(10);
    EXPECT_EQ(changes, 1) << "no change, no report";

    // The floor expected for dragging the top edge is a fixed ch + 60, while the one expected of
    // SetHeight() below is counted in rows.
    box->ResizeTop(500);
    EXPECT_EQ(box->Height(), ch + 60);
    EXPECT_EQ(box->Top() + box->Height(), 250);

    box->SetWidth(1);
    EXPECT_EQ(box->Width(), ch + 40);
    box->SetHeight(1);
    // The row-based minimum counts no more than two rows: with three rows it is ch + 6 + 2 *
    // RowHeight(), and with one row ch + 6 + RowHeight().
    EXPECT_EQ(box->Height(), ch + 2 * 2 + 2 + 2 * box->RowHeight()) << "two rows' height with 2+ rows";
    box->SetRows(1);
    box->SetHeight(1);
    EXPECT_EQ(box->Height(), ch + 2 * 2 + 2 + box->RowHeight());

    box->MoveBy(-100000, -100000);
    EXPECT_EQ(box->GetBounds().topLeft(), QPoint(0, 0));
    box->SetLeft(50);
    EXPECT_EQ(box->Left(), 50);
    box->SetLeft(-5);
    EXPECT_EQ(box->Left(), 0);
    const int width = box->Width();
    // The left and top edges are at 0 already. The width must not grow by the 50 that the edge
    // could not move, so the clamp has to act on the distance before the size is worked out.
    box->ResizeLeft(-50);
    box->ResizeTop(-50);
    EXPECT_EQ(box->GetBounds(), QRect(0, 0, width, box->Height())) << "edges stop at the origin";

    // At 50 % a pixel is two units.
    wa.SetZoom(50);
    // The box starts at (0, 0), so 30 and 10 pixels become 60 and 20 units. The later -10 pixels
    // take 20 units off the left: 60 - 20 = 40.
    box->MoveBy(30, 10);
    EXPECT_EQ(box->GetBounds().topLeft(), QPoint(60, 20));
    box->ResizeLeft(-10);
    EXPECT_EQ(box->Left(), 40);
}

// GetHeight() gives the height as shown, and Height() the stored one. Mode 0 shows the caption
// alone without overwriting the stored height, which is why 150 returns in mode 2.
TEST(DesignerObjects, CaptionOnlyAndBackRestoresTheHeight)
{
    TvQDWorkArea wa(nullptr);
    TestBox *box = AddBox(wa, 0, 0, 200, 150, 3);
    const int ch = box->CaptionHeight();
    box->SetDisplayMode(0);
    EXPECT_EQ(box->GetHeight(), ch);
    EXPECT_EQ(box->GetBounds().height(), ch);
    box->SetDisplayMode(2);
    EXPECT_EQ(box->GetHeight(), 150);
    EXPECT_TRUE(box->List()->Header()->Visible);

    // A size tuned while only the caption shows comes back with the list.
    box->SetDisplayMode(0);
    // In mode 0 a new height is stored but not shown: GetHeight() stays at ch until mode 1 brings
    // the list back at 300.
    box->SetHeight(300);
    EXPECT_EQ(box->GetHeight(), ch);
    box->SetDisplayMode(1);
    EXPECT_EQ(box->GetHeight(), 300);
}

TEST(DesignerObjects, TuneSizeFitsEachMode)
{
    TvQDWorkArea wa(nullptr);
    // The long name makes the caption wider than the ch + 40 minimum, so the width check below
    // exercises the content and not the floor.
    TestBox *box = AddBox(wa, 0, 0, 400, 400, 3, QStringLiteral("a rather long table name"));
    const int ch = box->CaptionHeight();
    const int rh = box->RowHeight();
    box->TuneSize();
    EXPECT_EQ(box->Height(), 2 * 2 + 2 + ch + 3 * rh);
    EXPECT_EQ(box->Width(), box->GetContentRect(true).width());
    EXPECT_GT(box->Width(), ch + 40) << "the caption is wider than the minimum";

    box->SetDisplayMode(2);
    box->TuneSize();
    // With the column header showing, the width follows the header's total plus 8, again held to
    // at least ch + 40. The expected height is 16 more than for the same three rows in mode 1.
    EXPECT_EQ(box->Width(), std::max(ch + 40, box->List()->Header()->TotalWidth() + 8));
    EXPECT_EQ(box->Height(), 2 * 2 + 2 + ch + 3 * rh + 16);

    box->SetDisplayMode(0);
    box->SetRows(0);
    box->TuneSize();
    EXPECT_EQ(box->GetHeight(), ch);
    box->SetDisplayMode(1);
    // The minimum counts at least one row even when the list is empty, so with the two-row cap 0
    // rows count as 1 and 3 rows count as 2.
    EXPECT_EQ(box->Height(), ch + 2 * 2 + 2 + rh) << "the minimum of one row";

    // Auto size fits at once and after every reload.
    box->SetRows(5);
    box->SetAutoSize(true);
    EXPECT_EQ(box->Height(), 2 * 2 + 2 + ch + 5 * rh);
    // No TuneSize() call is needed here: with auto size on, going from 5 to 7 rows must by itself
    // add 2 * rh to the height.
    box->SetRows(7);
    EXPECT_EQ(box->Height(), 2 * 2 + 2 + ch + 7 * rh);
}

// Plays press, leave and release twice, once returning to the button before the release and once
// not. Both runs must end with no button pressed, but just the first may close the box.
TEST(DesignerObjects, CloseButtonRunsOnlyWhenReleasedOnIt)
{
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "released on the button" : "released elsewhere");
        ShownWorkArea wa;
        TestBox *box = AddBox(*wa, 50, 50, 200, 150, 2);
        box->SetSelected(true);
        // The box's selected flag and the area's Selection list are set separately, so both are
        // filled here. The last check needs the list entry, to see that closing removes it.
        wa->Selection = {box};
        const QPoint on = box->CloseButtonRect().translated(50, 50).center();
        // This point is still in the caption, at half its height, but off the button.
        const QPoint off(120, 50 + box->CaptionHeight() / 2);

        TvQDMouseMsg m = Msg(on);
        box->MouseDown(m, vqd::htCloseButton);
        EXPECT_TRUE(m.Handled);
        EXPECT_EQ(box->PressedButton(), vqd::btnClose);
        EXPECT_EQ(box->ButtonState(vqd::btnClose), vqd::bsPressed);
        m = Msg(off);
        // The hit code of the original press is passed on although the pointer has left the
        // button, so the box must judge by the position in the message.
        box->MouseMove(m, vqd::htCloseButton);
        EXPECT_EQ(box->ButtonState(vqd::btnClose), vqd::bsNormal) << "left: drawn released";
        if (back) {
            m = Msg(on);
            box->MouseMove(m, vqd::htCloseButton);
            EXPECT_EQ(box->ButtonState(vqd::btnClose), vqd::bsPressed) << "back: pressed again";
        }
        m = Msg(back ? on : off);
        box->MouseUp(m, vqd::htCloseButton);
        EXPECT_EQ(box->PressedButton(), -1);
        EXPECT_EQ(box->ButtonState(vqd::btnClose), vqd::bsNormal);
        EXPECT_EQ(wa->ObjectCount(), 1) << "the close waits for the box's own call to end";
        // The queued close runs here. After it the box may be gone, so the remaining checks read
        // the work area alone.
        QCoreApplication::processEvents();
        EXPECT_EQ(wa->ObjectCount(), back ? 0 : 1);
        EXPECT_TRUE(wa->Selection.isEmpty() == back);
    }
}

TEST(DesignerObjects, HoverOverACaptionButtonOfASelectedBox)
{
    ShownWorkArea wa;
    TestBox *box = AddBox(*wa, 50, 50, 200, 150, 2);
    const QPoint icon = box->IconRect().translated(50, 50).center();
    TvQDMouseMsg m = Msg(icon);
    // Msg() sets the left button; a hover has none pressed.
    m.Buttons = Qt::NoButton;
    box->MouseMove(m, vqd::htIcon);
    EXPECT_EQ(box->ButtonState(vqd::btnIcon), vqd::bsNormal) << "not selected: no hot look";
    box->SetSelected(true);
    box->MouseMove(m, vqd::htIcon);
    EXPECT_EQ(box->ButtonState(vqd::btnIcon), vqd::bsHot);
    box->MouseLeave(m, vqd::htIcon);
    EXPECT_EQ(box->ButtonState(vqd::btnIcon), vqd::bsNormal);
    // A click on the icon opens the object menu at the caption's bottom-left corner.
    m = Msg(icon);
    box->MouseDown(m, vqd::htIcon);
    box->MouseUp(m, vqd::htIcon);
    EXPECT_TRUE(wa->ObjectMenu()->isVisible());
    // Closes the popup so that it does not stay open beyond the test.
    wa->ObjectMenu()->close();
}

// The handlers write to a log, which shows for each key that exactly one event fired and which
// one.
TEST(DesignerObjects, KeysOfASelectedBox)
{
    ShownWorkArea wa;
    QStringList log;
    wa->OnEditItem = [&](QObject *, TvQDListPlotObject *, TvQDList *, bool &) { log << "edit item"; };
    // Asks for a refresh but adds no row to the source, so the list still has three rows for the
    // height and End key checks below.
    wa->OnAddItem = [&](QObject *, TvQDListPlotObject *, TvQDList *, bool &refresh) {
        log << "add item";
        refresh = true;
    };
    wa->OnDropItem = [&](QObject *, TvQDListPlotObject *, TvQDList *, bool &) { log << "drop item"; };
    wa->OnEditObject = [&](QObject *, TvQDFloatObject *) { log << "edit"; };
    // Refusing the drop keeps the box alive after Shift+Delete, so the later cases can go on using
    // it.
    wa->OnDropObject = [&](QObject *, TvQDFloatObject *, bool &allowed) {
        log << "drop";
        allowed = false;
    };
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        QString event;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, "edit item"},
        {Qt::Key_Enter, Qt::ShiftModifier, "edit"},
        {Qt::Key_Delete, Qt::ShiftModifier, "drop"},
        {Qt::Key_Delete, Qt::ControlModifier, "drop item"},
        {Qt::Key_Insert, Qt::NoModifier, "add item"},
    };
    TestBox *box = AddBox(*wa, 0, 0, 200, 150, 3);
    // The edit item and drop item cases act on a row, so one must have the focus before the loop.
    box->List()->SetFocusedItem(box->List()->Item(1));
    for (const auto &c : cases) {
        log.clear();
        int key = c.key;
        box->KeyDown(key, c.mods);
        EXPECT_EQ(log, QStringList{c.event}) << c.event.toStdString();
    }
    // Ctrl+Delete needs a focused row.
    box->List()->SetFocusedItem(nullptr);
    log.clear();
    int key = Qt::Key_Delete;
    box->KeyDown(key, Qt::ControlModifier);
    EXPECT_TRUE(log.isEmpty());

    // Taken just before F5, since the add item case may already have caused reloads.
    const int reloads = box->Rows()->Reloads;
    key = Qt::Key_F5;
    box->KeyDown(key, Qt::NoModifier);
    EXPECT_EQ(box->Refreshes, 1);
    EXPECT_EQ(box->Rows()->Reloads, reloads + 1);

    key = Qt::Key_T;
    box->KeyDown(key, Qt::ShiftModifier);
    EXPECT_EQ(box->Height(), 2 * 2 + 2 + box->CaptionHeight() + 3 * box->RowHeight());
    key = Qt::Key_S;
    box->KeyDown(key, Qt::ShiftModifier);
    EXPECT_TRUE(box->AutoSize());
    box->KeyDown(key, Qt::ShiftModifier);
    EXPECT_FALSE(box->AutoSize());

    // Other keys go to the list.
    key = Qt::Key_End;
    box->KeyDown(key, Qt::NoModifier);
    EXPECT_EQ(box->List()->FocusedItem(), box->List()->Item(2));

    // Delete without modifiers closes the box even though the OnDropObject handler set above still
    // refuses. As with the close button, the box goes once events are processed.
    key = Qt::Key_Delete;
    box->KeyDown(key, Qt::NoModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(wa->ObjectCount(), 0);
}

// The area has one object menu, and its check marks and enabled states are set when it is shown.
// After the mode and auto size change the menu is therefore closed and shown again before its
// states are read.
TEST(DesignerObjects, ObjectMenuStates)
{
    ShownWorkArea wa;
    TestBox *box = AddBox(*wa, 0, 0, 200, 150, 3);
    QMenu *menu = wa->ObjectMenu();
    box->ShowObjectMenu();
    EXPECT_EQ(MenuTexts(menu),
              QStringList({"Caption only", "Short", "Full", "-", "Tune size", "Auto size", "-", "Close"}));
    // A new box starts in mode 1, the "Short" entry; "Full" is mode 2.
    EXPECT_TRUE(MenuAction(menu, "Short")->isChecked());
    EXPECT_FALSE(MenuAction(menu, "Full")->isChecked());
    EXPECT_TRUE(MenuAction(menu, "Tune size")->isEnabled());
    EXPECT_EQ(MenuAction(menu, "Tune size")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_T));
    EXPECT_FALSE(MenuAction(menu, "Auto size")->isChecked());
    EXPECT_EQ(menu->defaultAction(), MenuAction(menu, "Close"));

    MenuAction(menu, "Full")->trigger();
    EXPECT_EQ(box->DisplayMode(), 2);
    MenuAction(menu, "Auto size")->trigger();
    EXPECT_TRUE(box->AutoSize());
    menu->close();

    box->ShowObjectMenu();
    EXPECT_TRUE(MenuAction(menu, "Full")->isChecked());
    // Tuning by hand has no purpose while the size follows the content, so the entry is disabled
    // then.
    EXPECT_FALSE(MenuAction(menu, "Tune size")->isEnabled());
    EXPECT_TRUE(MenuAction(menu, "Auto size")->isChecked());
    MenuAction(menu, "Close")->trigger();
    menu->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(wa->ObjectCount(), 0);
}

TEST(DesignerObjects, RowMenuOffersVisibleForTheFocusedRow)
{
    ShownWorkArea wa;
    TestBox *box = AddBox(*wa, 0, 0, 200, 150, 3);
    QMenu menu;
    const QPoint row = box->List()->GetItemRect(box->List()->Item(1)).center();
    // The menu's click lands below the last row: no row is focused.
    box->FillMenu(&menu, row.x(), 140, vqd::htRows);
    ASSERT_EQ(MenuTexts(&menu), QStringList{"Visible"});
    EXPECT_EQ(box->List()->FocusedItem(), nullptr);
    EXPECT_FALSE(menu.actions().first()->isEnabled()) << "no focused row";

    // On a row the click focuses it first.
    menu.clear();
    TvQDListItem *focused = box->List()->Item(1);
    box->FillMenu(&menu, row.x(), row.y(), vqd::htRows);
    EXPECT_EQ(box->List()->FocusedItem(), focused);
    QAction *visible = menu.actions().first();
    EXPECT_TRUE(visible->isEnabled());
    EXPECT_TRUE(visible->isChecked());
    // Triggering a checked entry unchecks it, and that hides the row it was built for.
    visible->trigger();
    EXPECT_FALSE(focused->Visible());

    // The caption adds nothing at this level.
    menu.clear();
    box->FillMenu(&menu, 10, 5, vqd::htCaption);
    EXPECT_TRUE(menu.actions().isEmpty());
}

namespace {
// Stands in for an editor with its own close handler. It logs each close event, so a test can tell
// that the handler still runs once a box watches the window.
class RecordingForm : public QWidget
{
public:
    QStringList *Log = nullptr;
    bool Refuse = false;

protected:
    void closeEvent(QCloseEvent *Event) override
    {
        *Log << QStringLiteral("form");
        // A close event starts out accepted, so leaving it alone lets the window close. Ignoring
        // it makes close() return false and keeps the window open.
        if (Refuse)
            Event->ignore();
    }
};
} // namespace

// The form's handler has the first say. The box refreshes and lets go of the window only after the
// form has accepted the close, so a refused close must leave both the refresh count and the
// pointer as they were.
TEST(DesignerObjects, EditorWindowCloseChainsToTheFormsOwnHandler)
{
    TvQDWorkArea wa(nullptr);
    TestBox *box = AddBox(wa, 0, 0, 200, 150, 1);
    QStringList log;
    RecordingForm form;
    form.Log = &log;
    box->SetEditorWindow(&form);
    EXPECT_EQ(box->EditorWindow(), &form);

    form.Refuse = true;
    form.show();
    EXPECT_FALSE(form.close());
    EXPECT_EQ(log, QStringList{"form"});
    EXPECT_EQ(box->Refreshes, 0) << "a refused close keeps the window";
    EXPECT_EQ(box->EditorWindow(), &form);

    form.Refuse = false;
    EXPECT_TRUE(form.close());
    EXPECT_EQ(log, QStringList({"form", "form"}));
    EXPECT_EQ(box->Refreshes, 1);
    EXPECT_EQ(box->EditorWindow(), nullptr);

    // Once let go, the window's close no longer reaches the box.
    form.show();
    form.close();
    EXPECT_EQ(box->Refreshes, 1);
}

TEST(DesignerObjects, ListNeedsAListObjectAsOwner)
{
    TvQDWorkArea wa(nullptr);
    TestLine line(&wa, 0);
    try {
        // The owner check sits in the constructor. If it did not throw, FAIL() would end the test
        // before the handler is reached.
        TestList list(&line);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid parent for list object!"));
    }
}

TEST(DesignerObjects, MousePositionInTheBoxsOwnUnits)
{
    ShownWorkArea wa;
    // Widens the diagram so that there is room to scroll horizontally to 30.
    wa->SetDiagramWidth(3000);
    TestBox *box = AddBox(*wa, 10, 20, 200, 150, 1);
    wa->SetZoom(200);
    wa->SetScrollPosition(Qt::Horizontal, 30);
    // The odd pixel positions show the rounding: 121 gives 60 and 61 gives 30, the halves being
    // dropped. That makes 30 + 60 - 10 = 80 and 0 + 30 - 20 = 10.
    QCursor::setPos(wa->viewport()->mapToGlobal(QPoint(121, 61)));
    // 30 + 121 x 100 div 200 - 10 and 0 + 61 x 100 div 200 - 20.
    EXPECT_EQ(box->GetMousePos(), QPoint(80, 10));
}
