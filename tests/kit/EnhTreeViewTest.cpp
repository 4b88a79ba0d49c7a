#include "kit/SoEnhTreeView.h"
#include "tests/support/RealClick.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Root with two children, A (with A1 and A2) and B, all checked and expanded, in a shown tree
// with check boxes.
class CheckTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.resize(300, 200);
        tree.SetShowChecks(true);
        root = new QTreeWidgetItem(&tree, {"Root"});
        a = new QTreeWidgetItem(root, {"A"});
        a1 = new QTreeWidgetItem(a, {"A1"});
        a2 = new QTreeWidgetItem(a, {"A2"});
        b = new QTreeWidgetItem(root, {"B"});
        for (QTreeWidgetItem *node : all())
            SetNodeStateIndex(node, 1);
        tree.expandAll();
        tree.OnNodeSelect = [this](QObject *, QTreeWidgetItem *Node) { log.push_back("select " + name(Node)); };
        tree.OnCheckNode = [this](QObject *, QTreeWidgetItem *Node, Qt::KeyboardModifiers) {
            log.push_back("check " + name(Node));
        };
        tree.OnNodeCheckClick = [this](QObject *, QTreeWidgetItem *Node) { log.push_back("checkclick " + name(Node)); };
        tree.OnNodeClick = [this](QObject *, QTreeWidgetItem *Node, Qt::KeyboardModifiers) {
            log.push_back("click " + name(Node));
        };
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }

    std::vector<QTreeWidgetItem *> all() const { return {root, a, a1, a2, b}; }
    static std::string name(const QTreeWidgetItem *Node) { return Node ? Node->text(0).toStdString() : "none"; }

    // The state indexes of all nodes, in tree order.
    std::vector<int> states() const
    {
        std::vector<int> result;
        for (QTreeWidgetItem *node : all())
            result.push_back(NodeStateIndex(node));
        return result;
    }

    QPoint label(QTreeWidgetItem *Node) const { return tree.DisplayRect(Node).center(); }
    // The middle of the check box, left of the label.
    QPoint checkBox(QTreeWidgetItem *Node) const
    {
        const QRect text = tree.DisplayRect(Node);
        return {text.left() - 7, text.center().y()};
    }
    void press(const QPoint &P, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mouseClick(tree.viewport(), Button, {}, P);
    }
    // A click, then a second press delivered as a double click.
    void doubleClick(const QPoint &P)
    {
        press(P);
        const QPointF local(P), global(tree.viewport()->mapToGlobal(P));
        QMouseEvent dbl(QEvent::MouseButtonDblClick, local, local, global, Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &dbl);
        QMouseEvent up(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &up);
    }
    // Selects Node by its label, then clicks its check box.
    void clickCheckBox(QTreeWidgetItem *Node)
    {
        if (tree.Selected() != Node)
            press(label(Node));
        press(checkBox(Node));
    }

    TsohoEnhTreeView tree;
    QTreeWidgetItem *root = nullptr, *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;
    std::vector<std::string> log;
};

QRgb At(const QImage &Image, const QPoint &P)
{
    return Image.pixel(P) | 0xFF000000u;
}

} // namespace

TEST_F(CheckTree, CheckingAParentChecksItsChildrenAndMixedChildrenGrayTheParent)
{
    // 1 checked, 2 unchecked, 3 grayed; nodes: Root, A, A1, A2, B.
    struct Step {
        const char *clicked;
        std::vector<int> expected;
    };
    const Step steps[] = {
        {"A", {3, 2, 2, 2, 1}},    // a checked parent unchecks with its children; Root mixed
        {"A1", {3, 3, 1, 2, 1}},   // one child back: A grayed, and so is Root
        {"A", {1, 1, 1, 1, 1}},    // a grayed node becomes checked with all its children
        {"B", {3, 1, 1, 1, 2}},
        {"A", {2, 2, 2, 2, 2}},    // no child of Root checked any more
        {"Root", {1, 1, 1, 1, 1}}, // checking the top checks everything below
        {"Root", {2, 2, 2, 2, 2}},
    };
    for (const Step &step : steps) {
        QTreeWidgetItem *node = tree.findItems(step.clicked, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        ASSERT_NE(node, nullptr);
        clickCheckBox(node);
        EXPECT_EQ(states(), step.expected) << "after clicking " << step.clicked;
    }
    EXPECT_EQ(tree.GetNodeCheckState(root), cbUnchecked);
    SetNodeStateIndex(a2, 1);
    clickCheckBox(a1);
    EXPECT_EQ(tree.GetNodeCheckState(a), cbChecked);
    EXPECT_EQ(tree.GetNodeCheckState(root), cbGrayed);

    // A child without a check box counts as checked for its parent.
    SetNodeStateIndex(b, -1);
    clickCheckBox(a1);
    clickCheckBox(a1);
    EXPECT_EQ(tree.GetNodeCheckState(root), cbChecked);
}

TEST_F(CheckTree, APressOnTheCheckBoxOfAnUnselectedNodeOnlySelectsIt)
{
    press(label(a));
    log.clear();
    press(checkBox(b));
    EXPECT_EQ(tree.Selected(), b);
    EXPECT_EQ(NodeStateIndex(b), 1);
    EXPECT_EQ(log, std::vector<std::string>({"select B"}));

    log.clear();
    press(checkBox(b));
    EXPECT_EQ(NodeStateIndex(b), 2);
    EXPECT_EQ(tree.Selected(), b);
    EXPECT_EQ(log, std::vector<std::string>({"check B", "checkclick B", "select B"}));

    // The strip ends at the label; beside the check box nothing toggles.
    const QRect text = tree.DisplayRect(b);
    press(QPoint(text.left() - 16, text.center().y()));
    EXPECT_EQ(NodeStateIndex(b), 2);

    // A double click is two presses: the box toggles twice.
    log.clear();
    doubleClick(checkBox(b));
    EXPECT_EQ(NodeStateIndex(b), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "check B"), 2);
    EXPECT_EQ(tree.Selected(), b);
}

TEST_F(CheckTree, WithoutAutoChecksTheHandlerDecides)
{
    tree.SetAutoChecks(false);
    tree.OnNodeCheckClick = [this](QObject *, QTreeWidgetItem *Node) {
        log.push_back("checkclick " + name(Node));
        tree.SetNodeCheckState(Node, cbGrayed);
    };
    press(label(a));
    log.clear();
    press(checkBox(a));
    EXPECT_EQ(log, std::vector<std::string>({"check A", "checkclick A", "select A"}));
    EXPECT_EQ(states(), std::vector<int>({1, 3, 1, 1, 1})) << "only what the handler set";
}

TEST_F(CheckTree, CheckStatesReadAndWrittenOneNodeAtATime)
{
    const std::pair<int, TCheckBoxState> reads[] = {
        {1, cbChecked}, {2, cbUnchecked}, {3, cbGrayed}, {0, cbChecked}, {-1, cbChecked}, {7, cbChecked},
    };
    for (const auto &[index, state] : reads) {
        SetNodeStateIndex(b, index);
        EXPECT_EQ(tree.GetNodeCheckState(b), state) << "state index " << index;
    }
    EXPECT_EQ(NodeStateIndex(new QTreeWidgetItem(b)), -1) << "a new node has no check box";

    log.clear();
    tree.SetNodeCheckState(a, cbUnchecked);
    EXPECT_EQ(states(), std::vector<int>({1, 2, 1, 1, 7}));
    tree.SetNodeCheckState(a, cbGrayed);
    EXPECT_EQ(NodeStateIndex(a), 3);
    tree.SetNodeCheckState(a, cbChecked);
    EXPECT_EQ(NodeStateIndex(a), 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(CheckTree, SpaceTogglesOnlyInAReadOnlyTreeWithCheckBoxes)
{
    struct Case {
        bool showChecks, readOnly, toggles;
    };
    for (const Case &c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        tree.SetShowChecks(c.showChecks);
        tree.SetReadOnly(c.readOnly);
        tree.SetSelected(a);
        SetNodeStateIndex(a, 1);
        log.clear();
        QTest::keyClick(&tree, Qt::Key_Space);
        EXPECT_EQ(NodeStateIndex(a), c.toggles ? 2 : 1) << c.showChecks << c.readOnly;
        if (c.toggles) {
            EXPECT_EQ(NodeStateIndex(a1), 2) << "propagated to the children";
            EXPECT_EQ(log, std::vector<std::string>({"check A"})) << "no check-click event for a key";
        }
    }
}

TEST_F(CheckTree, SelectionAndClickEvents)
{
    tree.setFocus();
    press(label(a));
    EXPECT_EQ(log, std::vector<std::string>({"select A", "click A"}));

    // Selecting keys report the new node on release; Left and Right do not.
    log.clear();
    QTest::keyClick(&tree, Qt::Key_Down);
    QTest::keyClick(&tree, Qt::Key_Left);
    QTest::keyClick(&tree, Qt::Key_Home);
    EXPECT_EQ(log, std::vector<std::string>({"select A1", "select Root"}));

    // A press beside a label or below the nodes changes nothing; its release is no node click.
    log.clear();
    press(QPoint(280, label(b).y()));
    press(QPoint(20, 190));
    EXPECT_EQ(tree.Selected(), root);
    EXPECT_TRUE(log.empty());

    // Right press: selects only with RightClickSelect.
    press(label(b), Qt::RightButton);
    EXPECT_EQ(tree.Selected(), root);
    EXPECT_TRUE(log.empty());
    tree.SetRightClickSelect(true);
    press(label(b), Qt::RightButton);
    EXPECT_EQ(tree.Selected(), b);
    EXPECT_EQ(log, std::vector<std::string>({"select B"}));

    // A double click on a label toggles the node's expansion; both presses report the node.
    log.clear();
    doubleClick(label(a));
    EXPECT_FALSE(a->isExpanded());
    EXPECT_EQ(std::count(log.begin(), log.end(), "select A"), 2);

    // Focus coming back reports the selected node.
    QLineEdit elsewhere;
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    log.clear();
    tree.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
    EXPECT_EQ(log, std::vector<std::string>({"select A"}));
}

// A window that follows the current node (as the plugins dialog does) reads the selected node
// there: a real single click, on a tree whose window is not active, must have selected the node
// by then, as the selecting keys have.
TEST_F(CheckTree, ASingleRealClickSelectsTheNodeWhenItBecomesCurrent)
{
    tree.SetShowChecks(false);
    tree.SetSelected(root);
    std::vector<std::string> seen;
    QObject::connect(&tree, &QTreeWidget::currentItemChanged, &tree,
                     [&] { seen.push_back(name(tree.Selected())); });
    ActivateOtherWindow();
    ASSERT_FALSE(tree.isActiveWindow());
    RealClick(tree.viewport(), label(b));
    EXPECT_EQ(tree.Selected(), b);
    EXPECT_EQ(seen, std::vector<std::string>({"B"}));
    seen.clear();
    QTest::keyClick(&tree, Qt::Key_Up);
    EXPECT_EQ(seen, std::vector<std::string>({"A2"}));
}

TEST_F(CheckTree, F2EditsTheSelectedLabel)
{
    bool allow = false;
    tree.OnEditing = [&](QObject *, QTreeWidgetItem *, bool &AllowEdit) { AllowEdit = allow; };
    tree.OnEdited = [](QObject *, QTreeWidgetItem *, QString &S) { S = S.trimmed(); };
    tree.setFocus();
    tree.SetSelected(b);

    QTest::keyClick(&tree, Qt::Key_F2);
    EXPECT_FALSE(tree.IsEditing()) << "refused by OnEditing";

    allow = true;
    tree.SetReadOnly(true);
    QTest::keyClick(&tree, Qt::Key_F2);
    EXPECT_FALSE(tree.IsEditing()) << "read-only";

    tree.SetReadOnly(false);
    QTest::keyClick(&tree, Qt::Key_F2);
    ASSERT_TRUE(tree.IsEditing());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText("  Bravo ");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the edit is committed through the event loop
    EXPECT_FALSE(tree.IsEditing());
    EXPECT_EQ(b->text(0), "Bravo");
}

TEST_F(CheckTree, CheckBoxesAreDrawnBeforeTheLabel)
{
    SetNodeStateIndex(a, 2);
    SetNodeStateIndex(b, 3);
    tree.viewport()->update();
    const QImage image = tree.viewport()->grab().toImage();
    const auto box = [&](QTreeWidgetItem *Node) {
        const QRect text = tree.DisplayRect(Node);
        return QRect(text.left() - 16, text.center().y() - 7, 16, 14);
    };
    const auto has = [&](const QRect &R, QRgb Colour) {
        for (int y = R.top(); y <= R.bottom(); ++y)
            for (int x = R.left(); x <= R.right(); ++x)
                if (At(image, QPoint(x, y)) == Colour)
                    return true;
        return false;
    };
    const QRgb tick = qRgb(0, 0, 0), grayedFace = qRgb(0xC0, 0xC0, 0xC0);
    EXPECT_TRUE(has(box(a1), tick)) << "checked";
    EXPECT_FALSE(has(box(a), tick)) << "unchecked";
    EXPECT_FALSE(has(box(a), grayedFace));
    EXPECT_TRUE(has(box(b), grayedFace)) << "grayed";
    EXPECT_FALSE(has(box(b), tick));

    // Without check boxes the label moves into their place.
    const int left = tree.DisplayRect(a).left();
    tree.SetShowChecks(false);
    EXPECT_EQ(tree.StateImages(), nullptr);
    EXPECT_EQ(tree.DisplayRect(a).left(), left - 16);
    tree.SetShowChecks(true);
    EXPECT_EQ(tree.StateImages(), tree.CheckImages());
}

TEST_F(CheckTree, TrackSelectDrawsTheNodeUnderTheMouseHot)
{
    // The hot label is underlined in the link colour.
    const QRgb link = tree.palette().color(QPalette::Link).rgb() | 0xFF000000u;
    const auto linkPixels = [&](QTreeWidgetItem *Node) {
        const QImage image = tree.viewport()->grab().toImage();
        const QRect text = tree.DisplayRect(Node);
        int count = 0;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x)
                count += At(image, QPoint(x, y)) == link;
        return count;
    };
    const int underline = tree.fontMetrics().horizontalAdvance("A1") - 1;
    QTest::mouseMove(tree.viewport(), label(a1));
    EXPECT_GE(linkPixels(a1), underline);
    QTest::mouseMove(tree.viewport(), label(b));
    EXPECT_EQ(linkPixels(a1), 0) << "no longer under the mouse";
    tree.SetTrackSelect(false);
    QTest::mouseMove(tree.viewport(), label(a1));
    EXPECT_EQ(linkPixels(a1), 0);
}

TEST(EnhTreeView, SortsByTextAndByTheCompareHandler)
{
    TsohoEnhTreeView tree;
    tree.resize(200, 200);
    for (const char *text : {"delta", "Charlie", "alpha", "bravo"})
        new QTreeWidgetItem(&tree, {text});
    QTreeWidgetItem *delta = tree.topLevelItem(0);
    for (const char *text : {"x1", "z333", "y22"})
        new QTreeWidgetItem(delta, {text});
    delta->setExpanded(true);
    tree.SetSelected(delta->child(2));

    const auto order = [](const QTreeWidgetItem *Parent) {
        QStringList texts;
        for (int i = 0; i < Parent->childCount(); ++i)
            texts << Parent->child(i)->text(0);
        return texts;
    };
    const QTreeWidgetItem *top = tree.invisibleRootItem();

    tree.SetSortType(stData);
    EXPECT_EQ(order(top), QStringList({"delta", "Charlie", "alpha", "bravo"})) << "no handler: nothing to sort by";

    tree.SetSortType(stText);
    EXPECT_EQ(order(top), QStringList({"alpha", "bravo", "Charlie", "delta"})) << "locale-aware";
    EXPECT_EQ(order(delta), QStringList({"x1", "y22", "z333"}));
    EXPECT_TRUE(delta->isExpanded());
    EXPECT_EQ(tree.Selected(), delta->child(1));

    // With a handler the lower levels follow it and the top stays by text.
    tree.OnCompare = [](QObject *, QTreeWidgetItem *A, QTreeWidgetItem *B, qintptr, int &Compare) {
        Compare = int(B->text(0).size()) - int(A->text(0).size());
    };
    EXPECT_TRUE(tree.AlphaSort());
    EXPECT_EQ(order(top), QStringList({"alpha", "bravo", "Charlie", "delta"}));
    EXPECT_EQ(order(delta), QStringList({"z333", "y22", "x1"}));

    // A sort function orders every level.
    EXPECT_TRUE(tree.CustomSort([](QTreeWidgetItem *A, QTreeWidgetItem *B, qintptr Data) {
        return int(Data) * QString::compare(A->text(0), B->text(0), Qt::CaseInsensitive);
    }, -1));
    EXPECT_EQ(order(top), QStringList({"delta", "Charlie", "bravo", "alpha"}));
    EXPECT_EQ(order(delta), QStringList({"z333", "y22", "x1"}));
    EXPECT_TRUE(delta->isExpanded());
    EXPECT_EQ(tree.Selected()->text(0), "y22");
}

TEST(EnhTreeView, ToolTipsTrueHidesTheTreesOwnTips)
{
    TsohoEnhTreeView tree;
    tree.resize(90, 100);
    const QString longText = "A label far too long for the tree's narrow window";
    auto *node = new QTreeWidgetItem(&tree, {longText});
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    EXPECT_FALSE(tree.ToolTips());

    // The tip shown after a hover over the label, or nothing.
    const auto hover = [&] {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        const QPoint p(20, tree.visualItemRect(node).center().y());
        QHelpEvent event(QEvent::ToolTip, p, tree.viewport()->mapToGlobal(p));
        QApplication::sendEvent(tree.viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hover(), longText) << "a cut-off label shows its whole text";
    tree.SetToolTips(true);
    EXPECT_TRUE(tree.ToolTips());
    EXPECT_EQ(hover(), QString());
    tree.SetToolTips(false);
    EXPECT_EQ(hover(), longText);
    QToolTip::hideText();
}
