// The boxes' item lists: row selection by mouse and keys, the self-drawn scroll bars and their
// auto-repeat, the header's columns, and reloads.
#include "tests/visual/DesignerTestObjects.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {
// The defaults make a plain left-button message. A hover has to pass Qt::NoButton explicitly, as
// the hint checks further down do.
TvQDMouseMsg Msg(QPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier, Qt::MouseButtons Buttons = Qt::LeftButton)
{
    TvQDMouseMsg m;
    m.Pos = P;
    m.Buttons = Buttons;
    m.Modifiers = Mods;
    return m;
}

// Rows come out in ascending order whatever order they were selected in, so tests can compare
// against a sorted literal such as {1, 3}.
QList<int> SelectedRows(const TvQDList *List)
{
    QList<int> rows;
    for (int i = 0; i < List->Count(); ++i)
        if (List->Item(i)->Selected())
            rows << i;
    return rows;
}

// A press and release on a row of the list (box coordinates).
void Click(TvQDList *List, int Row, Qt::KeyboardModifiers Mods = Qt::NoModifier)
{
    const QPoint p = List->GetItemRect(List->Item(Row)).center();
    TvQDMouseMsg m = Msg(p, Mods);
    // The hit code is supplied by hand and HitTest is not involved, so the list has to find the
    // row from the message position alone.
    List->MouseDown(m, vqd::htRows);
    List->MouseUp(m, vqd::htRows);
}

// Returns the row that has the focus after the key, which is not always a selected row: with Ctrl
// held the two part company. Check SelectedRows separately.
int Key(TvQDList *List, int K, Qt::KeyboardModifiers Mods = Qt::NoModifier)
{
    List->KeyDown(K, Mods);
    return List->IndexOf(List->FocusedItem());
}
} // namespace

TEST(DesignerLists, ClickCtrlClickAndShiftArrow)
{
    TvQDWorkArea wa(nullptr);
    TestBox *box = AddBox(wa, 0, 0, 200, 300, 5);
    TvQDList *list = box->List();
    Click(list, 1);
    Click(list, 3, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(list), QList<int>({1, 3}));
    EXPECT_EQ(list->FocusedItem(), list->Item(3));
    // A plain click drops the earlier selection {1, 3} as well as selecting its own row.
    Click(list, 4);
    EXPECT_EQ(SelectedRows(list), QList<int>({4}));

    Click(list, 2);
    // Shift extends from the row clicked last: 2 stays selected and 3 joins it. The plain Down
    // after it moves on from the focus at 3 and collapses the selection to row 4.
    EXPECT_EQ(Key(list, Qt::Key_Down, Qt::ShiftModifier), 3);
    EXPECT_EQ(SelectedRows(list), QList<int>({2, 3}));
    EXPECT_EQ(Key(list, Qt::Key_Down), 4);
    EXPECT_EQ(SelectedRows(list), QList<int>({4}));
    // Ctrl moves the focus alone; Ctrl+Space toggles the focused row.
    EXPECT_EQ(Key(list, Qt::Key_Up, Qt::ControlModifier), 3);
    EXPECT_EQ(SelectedRows(list), QList<int>({4}));
    Key(list, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(list), QList<int>({3, 4}));

    // A click below the last row selects nothing and clears the focus.
    TvQDMouseMsg m = Msg(QPoint(50, 290));
    // The code is still htRows, so only the position tells the list that no row was hit.
    list->MouseDown(m, vqd::htRows);
    EXPECT_TRUE(SelectedRows(list).isEmpty());
    EXPECT_EQ(list->FocusedItem(), nullptr);
}

TEST(DesignerLists, NavigationKeysScrollTheFocusIntoView)
{
    TvQDWorkArea wa(nullptr);
    TestBox *box = AddBox(wa, 0, 0, 200, 150, 30);
    TvQDList *list = box->List();
    const int page = list->VScroll()->PageSize();
    // Each case starts with row 10 focused and the view at row 8. Row 10 lies inside that view
    // only if 8 + page > 10, hence a page of more than 2 rows.
    ASSERT_GT(page, 2);
    ASSERT_TRUE(list->VScroll()->Shown());
    // Expected rows count from row 10. Right and Left act as Down and Up. Paging moves by one row
    // less than a page, so with a page of 8, PageDown gives 17 and PageUp gives 3; PageUp stops at
    // row 0 when the page is larger than 11.
    const struct {
        int key;
        int expected;
    } cases[] = {{Qt::Key_Down, 11},           {Qt::Key_Right, 11},         {Qt::Key_Up, 9},
                 {Qt::Key_Left, 9},            {Qt::Key_Home, 0},           {Qt::Key_End, 29},
                 {Qt::Key_PageDown, 10 + page - 1}, {Qt::Key_PageUp, std::max(0, 10 + 1 - page)}};
    for (const auto &c : cases) {
        // Focus and scroll position are both put back for each case, since the key before has
        // moved them.
        list->SetFocusedItem(list->Item(10));
        list->VScroll()->SetPosition(8);
        EXPECT_EQ(Key(list, c.key), c.expected) << c.key;
        const int pos = list->VScroll()->Position();
        // The focused row must lie in the half-open range [pos, pos + page). For End that forces
        // the position to at least 30 - page.
        EXPECT_TRUE(pos <= c.expected && c.expected < pos + page) << c.key << " position " << pos;
        EXPECT_EQ(SelectedRows(list), QList<int>{c.expected});
    }
    list->SetFocusedItem(list->Item(29));
    EXPECT_EQ(Key(list, Qt::Key_PageDown), 29) << "clamped to the last row";
}

TEST(DesignerLists, ScrollBarHitCodes)
{
    TvQDWorkArea wa(nullptr);
    TestBox *box = AddBox(wa, 0, 0, 200, 200, 30);
    TvQDList *list = box->List();
    const QRect v = list->VScrollRect();
    ASSERT_FALSE(v.isEmpty());
    EXPECT_EQ(v.width(), 16);
    const int x = v.center().x();
    list->VScroll()->SetPosition(10);
    // The two arrows take 16 pixels each and the rest is the track, shared out over the 30 rows.
    // With a bar 182 high the track is 150, so position 10 puts the thumb's top at 16 + 50 = 66.
    // The divisions are integer ones and must round as the list does, because the table probes the
    // pixels on both sides of each border.
    const int track = v.height() - 32;
    const int t0 = v.top() + 16 + 10 * track / 30;
    const int t1 = v.top() + 16 + (10 + list->VScroll()->PageSize()) * track / 30;
    // QRect::bottom() is the last pixel inside the rectangle, so the 16 pixels of the lower arrow
    // run from bottom - 15 to bottom, and bottom - 16 still belongs to the track.
    const struct {
        int y;
        int code;
    } vertical[] = {{v.top(), vqd::htUpArrow},   {v.top() + 15, vqd::htUpArrow}, {v.top() + 16, vqd::htPageUp},
                    {t0 - 1, vqd::htPageUp},     {t0, vqd::htVThumb},         {t1 - 1, vqd::htVThumb},
                    {t1, vqd::htPageDown},       {v.bottom() - 16, vqd::htPageDown}, {v.bottom() - 15, vqd::htDownArrow},
                    {v.bottom(), vqd::htDownArrow}};
    for (const auto &c : vertical)
        EXPECT_EQ(list->HitTest(QPoint(x, c.y)), c.code) << c.y;
    EXPECT_EQ(list->HitTest(QPoint(x - 20, v.center().y())), vqd::htRows);
    // The same through the box.
    EXPECT_EQ(box->HitTest(QPoint(x, v.top() + 2)), vqd::htUpArrow);

    // Full mode with columns wider than the box: the header and a horizontal bar.
    box->SetDisplayMode(2);
    // 600 is wider than the 200 wide box, which forces the horizontal bar. The rectangles are read
    // only after UpdateScrollBars. The older v was measured before the header appeared, so only
    // its left edge is used from here on.
    list->Header()->Items.at(0)->SetWidth(600);
    list->UpdateScrollBars();
    const QRect h = list->HScrollRect();
    ASSERT_FALSE(h.isEmpty());
    const QRect head = list->HeaderRect();
    EXPECT_EQ(head.height(), 16);
    EXPECT_EQ(h.right(), v.left() - 1) << "the bars meet at the size grip";
    const int y = h.center().y();
    EXPECT_EQ(list->HitTest(QPoint(h.left() + 2, y)), vqd::htLeftArrow);
    EXPECT_EQ(list->HitTest(QPoint(h.right() - 2, y)), vqd::htRightArrow);
    EXPECT_EQ(list->HitTest(QPoint(h.left() + 17, y)), vqd::htHThumb);
    EXPECT_EQ(list->HitTest(QPoint(h.right() - 17, y)), vqd::htPageRight);
    // The position is cut to Max - PageSize, which moves the thumb to the right end. The point at
    // left + 17, on the thumb a moment ago, is now in the track before it.
    list->HScroll()->SetPosition(10000);
    EXPECT_EQ(list->HScroll()->Position(), list->HScroll()->Max() - list->HScroll()->PageSize());
    EXPECT_EQ(list->HitTest(QPoint(h.left() + 17, y)), vqd::htPageLeft);
    EXPECT_EQ(list->HitTest(QPoint(head.left() + 5, head.center().y())), vqd::htHeaderColumn);
}

TEST(DesignerLists, ScrollBarValueRules)
{
    TvQDWorkArea wa(nullptr);
    TestBox *box = AddBox(wa, 0, 0, 200, 150, 0);
    TvQDScrollBar *bar = box->List()->HScroll();
    // Each step works on the state left by the one before, so the order matters. Position 90 is
    // cut to 100 - 20 = 80, a page of 0 leaves the 20 in place, and a page of 500 is cut to the
    // maximum. Shrinking the maximum to 30 brings position 50 to 29, the last value, and not to 30
    // - 20 = 10. The bar shows only while the page is smaller than the maximum.
    const struct {
        char op;
        int value;
        int max;
        int position;
        int page;
        bool shown;
    } steps[] = {
        {'m', 100, 100, 0, 100, false}, {'g', 20, 100, 0, 20, true},   {'p', 90, 100, 80, 20, true},
        {'p', -5, 100, 0, 20, true},    {'g', 0, 100, 0, 20, true},    {'g', 500, 100, 0, 100, false},
        {'g', 20, 100, 0, 20, true},    {'p', 50, 100, 50, 20, true},  {'m', 30, 30, 29, 20, true},
        {'m', 10, 10, 9, 10, false},    {'m', 0, 0, 0, 0, false},
    };
    // The maximum goes first because a page size is cut to the current maximum.
    bar->SetMax(100);
    bar->SetPageSize(100);
    for (const auto &s : steps) {
        switch (s.op) {
        case 'm': bar->SetMax(s.value); break;
        case 'p': bar->SetPosition(s.value); break;
        default: bar->SetPageSize(s.value); break;
        }
        EXPECT_EQ(bar->Max(), s.max) << s.op << s.value;
        EXPECT_EQ(bar->Position(), s.position) << s.op << s.value;
        EXPECT_EQ(bar->PageSize(), s.page) << s.op << s.value;
        EXPECT_EQ(bar->Shown(), s.shown) << s.op << s.value;
    }
}

TEST(DesignerLists, ArrowRepeatsUntilTheMouseLeavesIt)
{
    TvQDWorkArea wa(nullptr);
    TestBox *box = AddBox(wa, 0, 0, 200, 150, 30);
    TvQDList *list = box->List();
    const QRect v = list->VScrollRect();
    const QPoint arrow(v.center().x(), v.bottom() - 4);
    ASSERT_EQ(list->HitTest(arrow), vqd::htDownArrow);

    TvQDMouseMsg m = Msg(arrow);
    list->MouseDown(m, vqd::htDownArrow);
    EXPECT_EQ(list->VScroll()->Position(), 1) << "one step at once";
    EXPECT_EQ(list->PressedPart(), vqd::htDownArrow);
    QElapsedTimer clock;
    clock.start();
    // Waiting here runs the event loop, which the repeat timer needs in order to fire. The clock
    // starts after the press, so the immediate first step is not part of the measured time.
    QTRY_VERIFY_WITH_TIMEOUT(list->VScroll()->Position() >= 4, 10000);
    // Three more steps take at least three timer periods.
    EXPECT_GE(clock.elapsed(), 270);

    m = Msg(QPoint(20, v.center().y()));
    // The code stays that of the pressed part while the mouse is elsewhere, so the list must
    // compare the position itself to know that the arrow was left.
    list->MouseMove(m, vqd::htDownArrow);
    EXPECT_FALSE(list->TimerActive());
    const int stopped = list->VScroll()->Position();
    QTest::qWait(250);
    EXPECT_EQ(list->VScroll()->Position(), stopped);

    m = Msg(arrow);
    list->MouseMove(m, vqd::htDownArrow);
    EXPECT_TRUE(list->TimerActive());
    // Coming back steps at once, as a press does. No events run between the move and this check,
    // so the timer cannot add a step of its own.
    EXPECT_EQ(list->VScroll()->Position(), stopped + 1);
    list->MouseUp(m, vqd::htDownArrow);
    EXPECT_FALSE(list->TimerActive());
    EXPECT_EQ(list->PressedPart(), 0);

    // A page step stops once the thumb reaches the mouse.
    list->VScroll()->SetPosition(0);
    // Four pixels above the lower arrow, at the far end of the track, so the thumb has to travel
    // down to reach it.
    const QPoint page(v.center().x(), v.bottom() - 20);
    m = Msg(page);
    list->MouseDown(m, vqd::htPageDown);
    QTRY_VERIFY_WITH_TIMEOUT(!list->TimerActive(), 10000);
    EXPECT_EQ(list->HitTest(page), vqd::htVThumb);
    list->MouseUp(m, vqd::htPageDown);
}

TEST(DesignerLists, ThumbsMoveByTheDistanceDragged)
{
    TvQDWorkArea wa(nullptr);
    TestBox *box = AddBox(wa, 0, 0, 200, 200, 30);
    box->SetDisplayMode(2);
    TvQDList *list = box->List();
    list->Header()->Items.at(0)->SetWidth(600);
    list->UpdateScrollBars();
    const QRect v = list->VScrollRect();
    // At position 0 the thumb starts right after the 16 pixel arrow, so 18 is just inside it.
    const QPoint thumb(v.center().x(), v.top() + 18);
    ASSERT_EQ(list->HitTest(thumb), vqd::htVThumb);
    TvQDMouseMsg m = Msg(thumb);
    list->MouseDown(m, vqd::htVThumb);
    m = Msg(thumb + QPoint(0, 3));
    // No MouseMove is sent, so the release itself has to apply the remaining distance.
    list->MouseUp(m, vqd::htVThumb);
    EXPECT_EQ(list->VScroll()->Position(), 3);

    const QRect h = list->HScrollRect();
    const QPoint hthumb(h.left() + 18, h.center().y());
    ASSERT_EQ(list->HitTest(hthumb), vqd::htHThumb);
    m = Msg(hthumb);
    list->MouseDown(m, vqd::htHThumb);
    m = Msg(hthumb + QPoint(5, 0));
    list->MouseUp(m, vqd::htHThumb);
    // One pixel is one unit of position. A drag scaled to the track would go at least 5 * 600 /
    // 200 = 15 here.
    EXPECT_EQ(list->HScroll()->Position(), 5);
}

TEST(DesignerLists, HeaderDividerAndCutCaptions)
{
    ShownWorkArea wa;
    TestBox *box = AddBox(*wa, 10, 10, 250, 200, 3);
    TvQDList *list = box->List();
    // Set before the mode change, so that the width checked below is worked out with this caption.
    static_cast<TestList *>(list)->FirstCaption = QStringLiteral("A caption far too long for its column");
    box->SetDisplayMode(2);
    ASSERT_EQ(list->Header()->Count(), 2);
    TvQDHeaderItem *first = list->Header()->Items.at(0).get();
    EXPECT_GT(first->Width(), 100) << "columns grow to their captions";
    EXPECT_EQ(list->HScroll()->Max(), list->Header()->TotalWidth()) << "and the horizontal range with them";

    // Narrow it by its divider: never below 16.
    first->SetWidth(60);
    list->UpdateScrollBars();
    const QRect head = list->HeaderRect();
    const int edge = list->ColumnEdges(0, head).second;
    const QPoint divider(edge, head.center().y());
    ASSERT_EQ(list->HitTest(divider + QPoint(2, 0)), vqd::htHeaderDivider);
    TvQDMouseMsg m = Msg(divider);
    list->MouseDown(m, vqd::htHeaderDivider);
    m = Msg(divider - QPoint(200, 0));
    list->MouseMove(m, vqd::htHeaderDivider);
    EXPECT_EQ(first->Width(), 16);
    m = Msg(divider - QPoint(190, 0));
    list->MouseMove(m, vqd::htHeaderDivider);
    // Each move adds the distance from the previous mouse point to the current width. The first
    // gives 60 - 200, held at 16; coming back 10 pixels gives 26 at once, although the mouse is
    // still 190 left of where it started.
    EXPECT_EQ(first->Width(), 26);
    list->MouseUp(m, vqd::htHeaderDivider);

    // A cut caption is marked at paint and shown as the hint.
    (void)wa->viewport()->grab();
    EXPECT_TRUE(first->Truncated);
    EXPECT_FALSE(list->Header()->Items.at(1)->Truncated);
    m = Msg(QPoint(head.left() + 5, head.center().y()), Qt::NoModifier, Qt::NoButton);
    // No button is down and the code is htRows, so the header column under the mouse is found from
    // the position.
    list->MouseMove(m, vqd::htRows);
    EXPECT_EQ(list->Hint(), first->Caption);
    const int second = list->ColumnEdges(1, head).first + 10;
    m = Msg(QPoint(second, head.center().y()), Qt::NoModifier, Qt::NoButton);
    list->MouseMove(m, vqd::htRows);
    EXPECT_TRUE(list->Hint().isEmpty());
}

TEST(DesignerLists, ReloadToNoRowsTakesTheBarAway)
{
    ShownWorkArea wa;
    TestBox *box = AddBox(*wa, 10, 10, 200, 150, 30);
    TvQDList *list = box->List();
    list->SetFocusedItem(list->Item(12));
    list->VScroll()->SetPosition(10);
    // The counter is static and shared by all rows, so it is zeroed right before each grab. The
    // count matching the page size shows that rows outside the view are not painted.
    TestRow::Painted = 0;
    (void)wa->viewport()->grab();
    EXPECT_EQ(TestRow::Painted, list->VScroll()->PageSize());

    box->SetRows(0);
    EXPECT_FALSE(list->VScroll()->Shown());
    EXPECT_EQ(list->VScroll()->Position(), 0);
    EXPECT_EQ(list->FocusedItem(), nullptr);
    EXPECT_TRUE(list->VScrollRect().isEmpty());
    TestRow::Painted = 0;
    const QImage shot = wa->viewport()->grab().toImage();
    EXPECT_EQ(TestRow::Painted, 0);
    // The rows area is filled with the item colour to its right edge.
    const QRect rows = list->RowsRect().translated(10, 10);
    // The translation takes box coordinates to the viewport, as the box stands at (10, 10). The
    // pixel lookup assumes one image pixel per logical pixel.
    EXPECT_EQ(QColor(shot.pixel(rows.right() - 1, rows.center().y())), QColor(255, 255, 255));
}
