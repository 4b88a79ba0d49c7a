/*
 * Drives a two-list selector, TMyDualList, through calls, button clicks, keys and mouse drags, and
 * checks which captions stand in which list and in what order. The tests that need nodes fill the
 * left list first, move nodes across, then compare both lists, the callbacks received or the data
 * carried along. Handlers are installed on the selector before the step whose reports they record.
 * The last tests check pixel geometry and button faces and need no nodes.
 */
#include "kit/KitImages.h"
#include "kit/MyDualList.h"
#include "kit/SohoBtns.h"

#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include "tests/kit/DualListFixtures.h"

#include <gtest/gtest.h>

namespace {

// A shown selector whose left list holds c0 .. c<Count-1>, each with its position as data.
struct DualListFixture : testing::Test {
    void Fill(int Count)
    {
        // The 4 is the image index; it differs from the positions used as data, so a mix-up of the
        // two would show.
        for (int i = 0; i < Count; ++i)
            TMyDualList::SetNodeData(list.AddLeftItem(QStringLiteral("c%1").arg(i), 4), i);
    }
    void Select(QTreeWidget *List, const QString &Caption)
    {
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            if (List->topLevelItem(i)->text(0) == Caption)
                List->topLevelItem(i)->setSelected(true);
    }
    void SetUp() override
    {
        // A height of 220 leaves 200 for the lists under the 20 pixels that the labels take.
        list.resize(300, 220);
        list.show();
        // A fatal failure here makes GoogleTest skip the test body, so no mouse or key events go
        // to a window that is not on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    // GoogleTest builds a new fixture for each test, so nodes, handlers and options do not carry
    // over.
    TMyDualList list;
};

TEST_F(DualListFixture, ItemsMovedAwayAndBackReturnToTheirHomePositions)
{
    Fill(5);
    QStringList added;
    list.OnAddItem = [&](QObject *Sender, const QString &Item) {
        EXPECT_EQ(Sender, &list);
        added << Item;
    };
    // c3 goes before c1 to show that the right list keeps the order of the moves, not that of the
    // left list.
    list.AddItemByText(QStringLiteral("c3"));
    list.AddItemByText(QStringLiteral("c1"));
    EXPECT_EQ(added, (QStringList{"c3", "c1"}));
    EXPECT_EQ(Captions(list.RightList()), (QStringList{"c3", "c1"}));
    EXPECT_EQ(Captions(list.LeftList()), (QStringList{"c0", "c2", "c4"}));
    // The node now standing where c1 left is focused.
    EXPECT_EQ(list.LeftList()->currentItem()->text(0), QStringLiteral("c2"));

    list.RightList()->selectAll();
    // The order of reinsertion matters. With [c0, c2, c4] on the left, putting c1 at 1 and then c3
    // at 3 gives c0 to c4; c3 first would land at 3, and c1 would then push it behind c4.
    list.RemoveItems(false);
    EXPECT_EQ(Captions(list.LeftList()), (QStringList{"c0", "c1", "c2", "c3", "c4"}));
    EXPECT_EQ(list.RightList()->topLevelItemCount(), 0);
    // The copies keep image and data.
    EXPECT_EQ(TMyDualList::NodeData(list.LeftList()->topLevelItem(3)), 3);
    EXPECT_EQ(TMyDualList::NodeImage(list.LeftList()->topLevelItem(3)), 4);
}

TEST_F(DualListFixture, RemoveAllGoesBackInAscendingHomeOrderAndAddAllOnEmptyDoesNothing)
{
    Fill(4);
    // Scrambled on purpose: the ascending order expected at the end then cannot come from the
    // right list's own order.
    for (const char *c : {"c2", "c0", "c3", "c1"})
        list.AddItemByText(QString::fromLatin1(c));
    ASSERT_EQ(Captions(list.RightList()), (QStringList{"c2", "c0", "c3", "c1"}));

    int adds = 0;
    // Installed after the four moves above, so the count covers the button click alone.
    list.OnAddItem = [&](QObject *, const QString &) { ++adds; };
    QTest::mouseClick(list.Button(0), Qt::LeftButton); // "Add all" with the left list empty
    EXPECT_EQ(adds, 0);
    EXPECT_EQ(list.RightList()->topLevelItemCount(), 4);

    QStringList removed;
    list.OnRemoveItem = [&](QObject *, const QString &Item) { removed << Item; };
    QTest::mouseClick(list.Button(3), Qt::LeftButton); // "Remove all"
    EXPECT_EQ(removed, (QStringList{"c0", "c1", "c2", "c3"}));
    EXPECT_EQ(Captions(list.LeftList()), (QStringList{"c0", "c1", "c2", "c3"}));
}

TEST_F(DualListFixture, ByTextMatchesExactCaptionOnly)
{
    Fill(3);
    // Differs from c1 in case, so no node may move.
    list.AddItemByText(QStringLiteral("C1"));
    // The caption is right, but c1 still stands on the left, so there is nothing on the right to
    // take back.
    list.RemoveItemByText(QStringLiteral("c1"));
    EXPECT_EQ(list.RightList()->topLevelItemCount(), 0);
    EXPECT_EQ(list.LeftList()->topLevelItemCount(), 3);
}

TEST_F(DualListFixture, DoubleClickSpaceAndDragMoveTheSelection)
{
    Fill(4);
    QTreeWidget *left = list.LeftList();
    QTreeWidget *right = list.RightList();
    const auto rowCenter = [](QTreeWidget *List, int Row) {
        return List->visualItemRect(List->topLevelItem(Row)).center();
    };

    // The sequence of a real double click: press, release, double click, release.
    const QPoint row1 = rowCenter(left, 1);
    QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, row1);
    QTest::mouseDClick(left->viewport(), Qt::LeftButton, {}, row1);
    // Row 1 holds c2 once c1 has gone; this last release at the same point must not move it too.
    QTest::mouseRelease(left->viewport(), Qt::LeftButton, {}, row1);
    EXPECT_EQ(Captions(right), (QStringList{"c1"}));

    left->setFocus();
    left->setCurrentItem(left->topLevelItem(0));
    QTest::keyClick(left, Qt::Key_Space);
    EXPECT_EQ(Captions(right), (QStringList{"c1", "c0"}));

    // A drag from the left list onto the right one: press, move past the threshold, release there.
    left->clearSelection();
    left->setCurrentItem(left->topLevelItem(1)); // c3
    const QPoint start = rowCenter(left, 1);
    QTest::mousePress(left->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(left->viewport(), start + QPoint(10, 0));
    // The left viewport receives the whole drag, even with the pointer over the other list, so the
    // target goes through global coordinates into the left viewport's own.
    const QPoint over = left->viewport()->mapFromGlobal(right->mapToGlobal(right->rect().center()));
    QTest::mouseMove(left->viewport(), over);
    QTest::mouseRelease(left->viewport(), Qt::LeftButton, {}, over);
    EXPECT_EQ(Captions(right), (QStringList{"c1", "c0", "c3"}));

    // Dropped back on its own list nothing moves; on the left list it goes home.
    right->clearSelection();
    right->setCurrentItem(right->topLevelItem(0)); // c1
    // Still valid for the second drag below, because the drop in between leaves c1 in row 0.
    const QPoint from = rowCenter(right, 0);
    QTest::mousePress(right->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(right->viewport(), from + QPoint(0, 12));
    QTest::mouseRelease(right->viewport(), Qt::LeftButton, {}, from + QPoint(0, 12));
    EXPECT_EQ(Captions(right), (QStringList{"c1", "c0", "c3"}));
    right->clearSelection();
    right->setCurrentItem(right->topLevelItem(0));
    const QPoint home = right->viewport()->mapFromGlobal(left->mapToGlobal(left->rect().center()));
    QTest::mousePress(right->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(right->viewport(), home);
    QTest::mouseRelease(right->viewport(), Qt::LeftButton, {}, home);
    EXPECT_EQ(Captions(left), (QStringList{"c2", "c1"})); // home 1 lies past the end of [c2]
    EXPECT_EQ(Captions(right), (QStringList{"c0", "c3"}));
}

TEST_F(DualListFixture, CtrlAltUpWrapsTheFirstToTheEndAndDownKeepsTheLastLast)
{
    Fill(3);
    list.AddItems(true);
    QTreeWidget *right = list.RightList();
    right->setFocus();
    // Starts on c1 in [c0, c1, c2]: the first Up swaps it with c0, and the second finds it at the
    // top and sends it to the end.
    right->setCurrentItem(right->topLevelItem(1));
    QTest::keyClick(right, Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Captions(right), (QStringList{"c1", "c0", "c2"}));
    QTest::keyClick(right, Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Captions(right), (QStringList{"c0", "c2", "c1"}));
    // The moved node stays current, so a repeated key goes on moving the same node.
    EXPECT_EQ(right->currentItem()->text(0), QStringLiteral("c1"));
    QTest::keyClick(right, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Captions(right), (QStringList{"c0", "c2", "c1"}));
    // c0 has a node below it, so Down now swaps it with c2; its data 0 must travel with it to row
    // 1.
    right->setCurrentItem(right->topLevelItem(0));
    QTest::keyClick(right, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Captions(right), (QStringList{"c2", "c0", "c1"}));
    EXPECT_EQ(TMyDualList::NodeData(right->topLevelItem(1)), 0);
}

TEST_F(DualListFixture, LayoutWithAndWithoutCenterAlign)
{
    list.resize(323, 220);
    // The button column is 23 wide with a gap of 4 on each side: (323 - 31) / 2 = 146, and 146 + 4
    // + 23 + 4 + 146 fills the 323 exactly.
    const int w = (323 - 23 - 8) / 2;
    EXPECT_EQ(list.LeftList()->geometry(), QRect(0, 20, w, 200));
    EXPECT_EQ(list.LeftLabel()->geometry(), QRect(0, 0, w, 18));
    const int h = list.Button(0)->height();
    EXPECT_EQ(list.Button(0)->geometry().topLeft(), QPoint(w + 4, 20));
    // The two add buttons stand 2 apart, and a gap of 30 sets the remove buttons off from them.
    EXPECT_EQ(list.Button(2)->y(), 20 + h + 2 + h + 30);
    EXPECT_EQ(list.RightList()->geometry(), QRect(w + 4 + 23 + 4, 20, w, 200));

    list.SetVisibleBtns({btAddSelected, btRemoveSelected});
    list.SetCenterAlign(true);
    EXPECT_TRUE(list.Button(0)->isHidden());
    const int step = h + 10;
    // Two buttons remain, and each counts as its height plus 10. The gap after the last one is
    // included, so the pair sits 5 pixels above the true middle of the 200-pixel list.
    EXPECT_EQ(list.Button(1)->y(), (200 - 2 * step) / 2 + 20);
    EXPECT_EQ(list.Button(2)->y() - list.Button(1)->y(), step);
    EXPECT_EQ(list.RightList()->x(), list.Button(1)->x() + 23 + 4);
}

TEST_F(DualListFixture, TextButtonsShowCaptionsAndKeepDefaultHints)
{
    EXPECT_TRUE(list.Button(1)->text().isEmpty());
    EXPECT_EQ(list.Button(1)->ImageIndex(), 1);
    EXPECT_EQ(TMyDualList::ButtonGlyphs()->Count(), 4);

    // Two captions for four buttons: the first two take them in order, and the rest keep their
    // default text.
    list.SetButtonCaptions({QStringLiteral(">>"), QStringLiteral(">")});
    list.SetBtnOptions(boText);
    EXPECT_EQ(list.Button(0)->text(), QStringLiteral(">>"));
    EXPECT_EQ(list.Button(1)->text(), QStringLiteral(">"));
    EXPECT_EQ(list.Button(3)->text(), QStringLiteral("Remove all")); // the list is shorter
    EXPECT_EQ(list.Button(1)->ImageIndex(), -1);
    // Hints stay apart from captions, so a button showing ">>" still explains itself.
    EXPECT_EQ(list.Button(0)->toolTip(), QStringLiteral("Add all"));
    EXPECT_EQ(list.Button(2)->toolTip(), QStringLiteral("Remove selected"));
}

} // namespace
