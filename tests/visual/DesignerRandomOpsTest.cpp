// Long seeded runs of random operations on boxes and their lists (mouse, keys, sizes, modes, zoom,
// closes, item events that change the rows, repaints): nothing crashes and the diagram's rules
// hold after every step.
#include "tests/visual/DesignerTestObjects.h"

#include <QTest>
#include <gtest/gtest.h>

#include <random>

namespace {
// A failed ASSERT leaves this function but not its caller, so the caller has to ask
// HasFatalFailure() after each call. The step number is added to the message to locate the failing
// operation.
void CheckRules(const TvQDWorkArea &WA, int Step)
{
    for (const TvQDPlotObject *obj : WA.Tables) {
        const auto *box = static_cast<const TestBox *>(obj);
        ASSERT_EQ(WA.Tables.count(obj), 1) << Step;
        ASSERT_GE(box->Left(), 0) << Step;
        ASSERT_GE(box->Top(), 0) << Step;
        ASSERT_GE(box->Width(), box->CaptionHeight() + 40) << Step;
        const TvQDList *list = box->List();
        for (const TvQDScrollBar *bar : {list->VScroll(), list->HScroll()}) {
            ASSERT_GE(bar->Position(), 0) << Step;
            ASSERT_LE(bar->Position(), bar->Max()) << Step;
        }
        // Rows come and go during the run. The focus must be empty or on an item still in the
        // list, which catches a pointer kept across a reload.
        ASSERT_TRUE(!list->FocusedItem() || list->IndexOf(list->FocusedItem()) >= 0) << Step;
        for (const auto &column : list->Header()->Items)
            ASSERT_GE(column->Width(), 16) << Step;
    }
    for (const TvQDPlotObject *obj : WA.Selection)
        ASSERT_TRUE(WA.Tables.contains(obj)) << Step;
    // Compares the pointer with the listed boxes without reading through it, so a stale one is
    // reported, not followed.
    ASSERT_TRUE(!WA.HotObject || WA.Tables.contains(static_cast<TvQDPlotObject *>(WA.HotObject))) << Step;
}
} // namespace

TEST(DesignerRandomOps, RulesHoldThroughSeededRuns)
{
    // Fixed seeds make a failing run repeatable with the same standard library, and the trace
    // names the seed.
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        ShownWorkArea wa(500, 400);
        std::mt19937 rng(seed);
        // Both bounds are inclusive, so pick(0, 1) is a coin toss and an index needs size - 1 as
        // its upper bound.
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Item events change the rows, as the designer window's handlers change the table.
        auto rows = [&](TvQDListPlotObject *Obj, int Delta) {
            auto *box = static_cast<TestBox *>(Obj);
            box->Rows()->Rows = std::max(0, box->Rows()->Rows + Delta);
        };
        wa->OnAddItem = [&](QObject *, TvQDListPlotObject *obj, TvQDList *, bool &refresh) {
            rows(obj, 1);
            refresh = true;
        };
        wa->OnDropItem = [&](QObject *, TvQDListPlotObject *obj, TvQDList *, bool &refresh) {
            // Dropping up to five rows at once can take away the focused row and rows in view, and
            // can empty the list.
            rows(obj, -pick(1, 5));
            refresh = true;
        };
        wa->OnEditItem = [&](QObject *, TvQDListPlotObject *obj, TvQDList *, bool &refresh) {
            rows(obj, pick(-3, 3));
            refresh = pick(0, 1);
        };
        wa->OnDropObject = [&](QObject *, TvQDFloatObject *, bool &allowed) { allowed = pick(0, 1); };
        const int keys[] = {Qt::Key_Up,     Qt::Key_Down,   Qt::Key_Left,  Qt::Key_Right, Qt::Key_PageUp,
                            Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End,   Qt::Key_Space, Qt::Key_Return,
                            Qt::Key_Insert, Qt::Key_Delete, Qt::Key_F5,    Qt::Key_T,     Qt::Key_S};
        const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                              Qt::ShiftModifier | Qt::ControlModifier};
        for (int step = 0; step < 3000; ++step) {
            // Closes shrink the diagram, so each step tops it up by one box when fewer than two
            // are left. This guarantees a box to pick on the next line.
            if (wa->ObjectCount() < 2)
                AddBox(*wa, pick(0, 400), pick(0, 300), pick(80, 300), pick(60, 300), pick(0, 40));
            auto *box = static_cast<TestBox *>(wa->Tables.at(pick(0, int(wa->Tables.size()) - 1)));
            // Points reach up to 5 units beyond the box, so misses and edges are tried as well.
            // GetHeight() keeps them near the visible part of a caption-only box.
            const QPoint p(box->Left() + pick(-5, box->Width() + 5), box->Top() + pick(-5, box->GetHeight() + 5));
            const int hit = box->HitTest(p);
            TvQDMouseMsg m;
            m.Pos = p;
            m.Buttons = Qt::LeftButton;
            m.Modifiers = mods[pick(0, 3)];
            // Values 0 to 15 have their own case, and 16 falls to the default.
            switch (pick(0, 16)) {
            case 0: box->MoveBy(pick(-300, 300), pick(-300, 300)); break;
            case 1: box->ResizeLeft(pick(-200, 200)); break;
            case 2: box->ResizeTop(pick(-200, 200)); break;
            case 3: box->SetWidth(pick(-10, 500)); break;
            case 4: box->SetHeight(pick(-10, 500)); break;
            case 5: box->SetDisplayMode(pick(0, 2)); break;
            case 6: box->TuneSize(); break;
            case 7: box->SetAutoSize(pick(0, 1)); break;
            case 8: {
                int key = keys[pick(0, 14)];
                box->KeyDown(key, mods[pick(0, 3)]);
                break;
            }
            case 9: box->MouseDown(m, hit); break;
            case 10: box->MouseMove(m, pick(0, 1) ? hit : box->HitTest(p)); break;
            case 11: box->MouseUp(m, hit); break;
            case 12: wa->SetZoom(pick(5, 1005)); break;
            case 13:
                // Flag and list change together, because the rules check the Selection list after
                // every step.
                box->SetSelected(!box->Selected());
                if (box->Selected())
                    wa->Selection.append(box);
                else
                    wa->Selection.removeAll(box);
                break;
            // Closes queued by earlier steps run here, so a box can receive more calls between
            // asking to close and going. The picked box may vanish too, which is why it is not
            // used after the switch.
            case 14: QCoreApplication::processEvents(); break;
            case 15: wa->HotObject = box; break;
            default:
                // Painting is slow, so it happens on every tenth step that also draws 16: about
                // 3000 / 17 / 10, or 18 times per seed.
                if (step % 10 == 0)
                    (void)wa->viewport()->grab();
                break;
            }
            // A click on the icon can open a menu. It is closed at once so that no popup stays
            // active during later steps.
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            CheckRules(*wa, step);
            if (HasFatalFailure())
                return;
        }
        // Lets closes still queued run while the work area exists.
        QCoreApplication::processEvents();
    }
}
