#include "kit/SoExpertTree.h"
#include "kit/SoUtils.h"
#include "kit/SohoBtns.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QStringList kSteps{"General Options", "Objects", "Data", "Options", "Create Database"};

// A wizard's left side and buttons: the step tree with a page stack of one page per step, Back
// and Next linked as Prior and Next, and the wizard's own Back and Next handlers, which record
// the step they see.
class Wizard : public QWidget
{
public:
    explicit Wizard(const QStringList &Steps = kSteps)
    {
        resize(400, 260);
        tree = new TsohoExpertTree(this);
        tree->setGeometry(0, 0, 200, 200);
        pages = new QStackedWidget(this);
        pages->setGeometry(210, 0, 180, 200);
        for (int i = 0; i < Steps.size(); ++i)
            pages->addWidget(new QWidget(pages));
        back = new TsohoBitBtn(this);
        back->SetCaption("&Back");
        back->move(210, 220);
        next = new TsohoBitBtn(this);
        next->SetCaption("&Next");
        next->move(300, 220);

        tree->SetItemList(Steps);
        tree->SetNotebook(pages);
        tree->SetPriorBtn(back);
        tree->SetNextBtn(next);
        // Connected after linking, as a wizard built on the base form does.
        QObject::connect(back, &QPushButton::clicked, [this] { backSeen.push_back(tree ? tree->ItemIndex() : -1); });
        QObject::connect(next, &QPushButton::clicked, [this] { nextSeen.push_back(tree ? tree->ItemIndex() : -1); });
        tree->OnChange = [this](QObject *Sender) {
            EXPECT_EQ(Sender, tree);
            changes.push_back(tree->ItemIndex());
        };
    }

    void showAndPaint()
    {
        show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(this));
        tree->grab(); // the step areas come from a paint
    }

    // The centre of step Index's box.
    QPoint boxCentre(int Index) const
    {
        const TStepRect &r = tree->StepRects().at(std::size_t(Index));
        return {r.Left + tree->BoxWidth() / 2, r.Top + tree->BoxHeight() / 2};
    }

    TsohoExpertTree *tree;
    QStackedWidget *pages;
    TsohoBitBtn *back;
    TsohoBitBtn *next;
    std::vector<int> backSeen, nextSeen, changes;
};

// The wizard base's guard: forward only while Next is enabled, back only while Back is.
TOnChanging BaseGuard(Wizard &W)
{
    return [&W](QObject *, int &NextPage) {
        const int current = W.tree->ItemIndex();
        bool allowed = false;
        if (NextPage > current)
            allowed = W.next->isEnabled();
        else if (NextPage < current)
            allowed = W.back->isEnabled();
        if (!allowed)
            NextPage = current;
        return allowed;
    };
}

QRgb At(const QImage &Image, int X, int Y)
{
    return Image.pixel(X, Y) | 0xFF000000u;
}

} // namespace

TEST(ExpertTree, StartsWithItsDefaults)
{
    TsohoExpertTree tree;
    EXPECT_EQ(tree.size(), QSize(133, 140));
    EXPECT_EQ(tree.ItemList(), QStringList({"Expert tree", "Step one", "Step two", "Step three", "Finish"}));
    EXPECT_EQ(tree.ItemIndex(), 0);
    EXPECT_EQ(tree.Color(), QColor(0, 0, 0));
    EXPECT_EQ(tree.FontColor(), QColor(255, 255, 255));
    EXPECT_EQ(tree.LineColor(), QColor(255, 255, 255));
    EXPECT_EQ(tree.SelectedBoxColor(), QColor(0, 255, 0));
    EXPECT_EQ(tree.BoxColor(), QColor(128, 128, 128));
    EXPECT_EQ(std::vector<int>({tree.HorizontalSpace(), tree.VerticalSpace(), tree.BoxHeight(), tree.BoxWidth(),
                                tree.LeftMargin(), tree.TopMargin()}),
              std::vector<int>({4, 8, 17, 16, 4, 4}));
    EXPECT_TRUE(tree.StepRects().empty());

    // Indexes outside the tables land on the last entry.
    tree.SetMetric(9, 11);
    EXPECT_EQ(tree.TopMargin(), 11);
    EXPECT_EQ(tree.GetMetric(-1), 11);
    tree.SetColorValue(7, Qt::red);
    EXPECT_EQ(tree.BoxColor(), QColor(Qt::red));
    EXPECT_EQ(tree.GetColorValue(2), QColor(Qt::red));
}

TEST(ExpertTree, ItemIndexIgnoresValuesOutsideTheStepsAndRaisesChangeOtherwise)
{
    Wizard w;
    for (int value : {0, -1, int(kSteps.size()), 99})
        w.tree->SetItemIndex(value);
    EXPECT_EQ(w.tree->ItemIndex(), 0);
    EXPECT_TRUE(w.changes.empty());

    int asked = 0;
    w.tree->OnChanging = [&](QObject *, int &) { return ++asked, false; };
    w.tree->SetItemIndex(3);
    EXPECT_EQ(w.tree->ItemIndex(), 3);
    EXPECT_EQ(asked, 0) << "code moves the step without asking";
    EXPECT_EQ(w.changes, std::vector<int>({3}));
    EXPECT_EQ(w.pages->currentIndex(), 3);
    EXPECT_TRUE(w.back->isEnabled());
    EXPECT_TRUE(w.next->isEnabled());

    w.tree->SetItemIndex(4);
    EXPECT_TRUE(w.back->isEnabled());
    EXPECT_FALSE(w.next->isEnabled());

    // While the form is loading the step changes silently.
    SetComponentStateValue(w.tree, csLoading);
    w.tree->SetItemIndex(1);
    SetComponentStateValue(w.tree, 0);
    EXPECT_EQ(w.tree->ItemIndex(), 1);
    EXPECT_EQ(w.changes, std::vector<int>({3, 4}));
}

TEST(ExpertTree, BackAndNextMoveTheStepBeforeTheWizardsHandlersRun)
{
    Wizard w;
    w.showAndPaint();
    EXPECT_FALSE(w.back->isEnabled()) << "nothing before the first step";
    EXPECT_TRUE(w.next->isEnabled());

    QTest::mouseClick(w.next, Qt::LeftButton);
    QTest::mouseClick(w.next, Qt::LeftButton);
    QTest::mouseClick(w.back, Qt::LeftButton);
    EXPECT_EQ(w.tree->ItemIndex(), 1);
    EXPECT_EQ(w.pages->currentIndex(), 1);
    EXPECT_EQ(w.nextSeen, std::vector<int>({1, 2}));
    EXPECT_EQ(w.backSeen, std::vector<int>({1}));
    EXPECT_EQ(w.changes, std::vector<int>({1, 2, 1}));

    // Next on the last step (enabled by the wizard) keeps the step; its handler runs once.
    w.tree->SetItemIndex(4);
    w.next->setEnabled(true);
    w.nextSeen.clear();
    w.next->click();
    EXPECT_EQ(w.tree->ItemIndex(), 4);
    EXPECT_EQ(w.nextSeen, std::vector<int>({4}));
    // Likewise Back on the first step.
    w.tree->SetItemIndex(0);
    w.back->setEnabled(true);
    w.backSeen.clear();
    w.back->click();
    EXPECT_EQ(w.tree->ItemIndex(), 0);
    EXPECT_EQ(w.backSeen, std::vector<int>({0}));
}

TEST(ExpertTree, AVetoKeepsTheCurrentStep)
{
    Wizard w;
    w.showAndPaint();
    w.tree->OnChanging = BaseGuard(w);
    QTest::mouseClick(w.next, Qt::LeftButton);
    ASSERT_EQ(w.tree->ItemIndex(), 1);

    // The step is incomplete: the wizard disables Next, so neither a click on a later step nor
    // the step list's own move leaves it.
    w.next->setEnabled(false);
    QTest::mouseClick(w.tree, Qt::LeftButton, {}, w.boxCentre(3));
    QTest::mouseClick(w.tree, Qt::LeftButton, {}, w.boxCentre(4));
    int target = 2;
    EXPECT_FALSE(w.tree->CanChangeTo(target));
    EXPECT_EQ(w.tree->ItemIndex(), 1);

    // A handler that refuses for its own reasons sets the target back and keeps the step.
    w.next->setEnabled(true);
    w.changes.clear();
    std::vector<int> asked;
    w.tree->OnChanging = [&](QObject *, int &NextPage) {
        asked.push_back(NextPage);
        NextPage = w.tree->ItemIndex();
        return false;
    };
    QTest::mouseClick(w.next, Qt::LeftButton);
    QTest::mouseClick(w.back, Qt::LeftButton);
    EXPECT_EQ(w.tree->ItemIndex(), 1);
    EXPECT_EQ(asked, std::vector<int>({2, 0}));
    EXPECT_TRUE(w.changes.empty());
    EXPECT_EQ(w.nextSeen, std::vector<int>({1, 1})) << "the button's own handler runs whether or not the step moved";

    // Going back is allowed again once the step is complete.
    w.tree->OnChanging = BaseGuard(w);
    QTest::mouseClick(w.tree, Qt::LeftButton, {}, w.boxCentre(0));
    EXPECT_EQ(w.tree->ItemIndex(), 0);
}

TEST(ExpertTree, DisabledAndHiddenStepsAreSkipped)
{
    // A wizard skips a step that does not apply by moving the target on in the same direction,
    // and hides a step by leaving it out of the list.
    Wizard w;
    w.showAndPaint();
    std::vector<bool> stepEnabled{true, false, false, true, true};
    w.tree->OnChanging = [&](QObject *, int &NextPage) {
        const int direction = NextPage > w.tree->ItemIndex() ? 1 : -1;
        while (NextPage > 0 && NextPage < int(stepEnabled.size()) - 1 && !stepEnabled[std::size_t(NextPage)])
            NextPage += direction;
        return true;
    };
    QTest::mouseClick(w.next, Qt::LeftButton);
    EXPECT_EQ(w.tree->ItemIndex(), 3);
    QTest::mouseClick(w.back, Qt::LeftButton);
    EXPECT_EQ(w.tree->ItemIndex(), 0);
    EXPECT_EQ(w.changes, std::vector<int>({3, 0}));
    EXPECT_EQ(w.nextSeen, std::vector<int>({3}));

    // Hidden: the wizard rebuilds its steps without the two.
    w.tree->OnChanging = nullptr;
    w.tree->Items()->Delete(2);
    w.tree->Items()->Delete(1);
    w.tree->update();
    w.tree->grab();
    std::vector<QString> visited;
    for (int i = 0; i < 3; ++i) {
        visited.push_back(w.tree->Items()->Strings(w.tree->ItemIndex()));
        QTest::mouseClick(w.next, Qt::LeftButton);
    }
    EXPECT_EQ(visited, std::vector<QString>({"General Options", "Options", "Create Database"}));
    EXPECT_FALSE(w.next->isEnabled());
}

TEST(ExpertTree, ClicksOnTheStepList)
{
    // Prior and Next linked, First and Last not: a move to the first or last step is decided by
    // the later rule, the one of the neighbouring button.
    struct Case {
        const char *name;
        int from;
        int clicked;
        bool backEnabled;
        bool nextEnabled;
        int expected;
    };
    const Case cases[] = {
        {"to the next step", 1, 2, true, true, 2},
        {"to the next step, Next disabled", 1, 2, true, false, 1},
        {"skipping forward, Next disabled", 1, 3, true, false, 3},
        {"first step from the second, Back disabled", 1, 0, false, true, 1},
        {"first step from the second, Back enabled", 1, 0, true, false, 0},
        {"first step from the third, Back disabled", 2, 0, false, false, 0},
        {"last step from the one before, Next disabled", 3, 4, true, false, 3},
        {"last step from the one before, Next enabled", 3, 4, false, true, 4},
    };
    for (const Case &c : cases) {
        Wizard w;
        w.showAndPaint();
        w.tree->SetItemIndex(c.from);
        w.back->setEnabled(c.backEnabled);
        w.next->setEnabled(c.nextEnabled);
        QTest::mouseClick(w.tree, Qt::LeftButton, {}, w.boxCentre(c.clicked));
        EXPECT_EQ(w.tree->ItemIndex(), c.expected) << c.name;
    }

    Wizard w;
    w.showAndPaint();
    w.tree->SetItemIndex(2);
    int asked = 0;
    w.tree->OnChanging = [&](QObject *, int &) { return ++asked, true; };
    w.changes.clear();
    QTest::mouseClick(w.tree, Qt::LeftButton, {}, w.boxCentre(2));
    QTest::mouseClick(w.tree, Qt::LeftButton, {}, QPoint(190, 5));
    EXPECT_EQ(asked, 0) << "the current step and empty space ask nothing";
    EXPECT_TRUE(w.changes.empty());

    // Any mouse button moves; the caption is part of the step's area.
    const TStepRect &r = w.tree->StepRects()[3];
    QTest::mouseClick(w.tree, Qt::RightButton, {}, QPoint(r.Right - 1, r.Top + 1));
    EXPECT_EQ(w.tree->ItemIndex(), 3);
    EXPECT_EQ(asked, 1);
}

TEST(ExpertTree, HandCursorOnlyWhereAClickIsAccepted)
{
    Wizard w;
    w.showAndPaint();
    w.tree->OnChanging = BaseGuard(w);
    const auto cursorAt = [&](const QPoint &P) {
        QTest::mouseMove(w.tree, P);
        return w.tree->cursor().shape();
    };
    EXPECT_EQ(cursorAt(w.boxCentre(2)), Qt::PointingHandCursor);
    EXPECT_EQ(cursorAt(w.boxCentre(0)), Qt::ArrowCursor) << "the current step";
    EXPECT_EQ(cursorAt(w.boxCentre(3)), Qt::PointingHandCursor);
    w.next->setEnabled(false);
    EXPECT_EQ(cursorAt(w.boxCentre(2)), Qt::ArrowCursor) << "a refused move";
    EXPECT_EQ(cursorAt(QPoint(190, 190)), Qt::ArrowCursor);
}

TEST(ExpertTree, PageStackFollowsOnlyWithAPagePerStep)
{
    Wizard w;
    auto *few = new QStackedWidget(&w);
    few->addWidget(new QWidget(few));
    few->addWidget(new QWidget(few));
    w.tree->SetNotebook(few);
    w.tree->SetItemIndex(1);
    EXPECT_EQ(few->currentIndex(), 0);
    EXPECT_EQ(few->count(), 2) << "pages are only made in design mode";

    // In design mode the stack gets one page per step, named by its caption.
    Wizard designed;
    SetComponentStateValue(designed.tree, csDesigning);
    auto *stack = new QStackedWidget(&designed);
    designed.tree->SetNotebook(stack);
    ASSERT_EQ(stack->count(), kSteps.size());
    EXPECT_EQ(stack->widget(4)->objectName(), "Create Database");

    // A destroyed page stack leaves the control.
    delete few;
    EXPECT_EQ(w.tree->Notebook(), nullptr);
    w.tree->SetItemIndex(2);
    EXPECT_EQ(w.tree->ItemIndex(), 2);
}

TEST(ExpertTree, LinkedButtonsComeAndGo)
{
    Wizard w;
    w.showAndPaint();

    // Any control with a click signal can be linked, also in two slots: each slot acts once
    // per click, in slot order.
    auto *last = new QPushButton("Last", &w);
    w.tree->SetLastBtn(last);
    w.tree->SetFirstBtn(last);
    EXPECT_EQ(w.tree->GetNavButton(nbLast), last);
    w.tree->SetItemIndex(2);
    w.changes.clear();
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(w.changes, std::vector<int>({0, 4}));
    w.tree->SetFirstBtn(nullptr);
    EXPECT_EQ(w.tree->LastBtn(), last) << "still linked through the other slot";
    w.tree->SetItemIndex(1);
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(w.tree->ItemIndex(), 4);

    // A destroyed button leaves its slot.
    delete last;
    EXPECT_EQ(w.tree->LastBtn(), nullptr);

    // An unlinked button keeps its handler but moves nothing.
    w.tree->SetNextBtn(nullptr);
    w.next->setEnabled(true);
    QTest::mouseClick(w.next, Qt::LeftButton);
    EXPECT_EQ(w.tree->ItemIndex(), 4);

    // Without the control the buttons keep working with their own handlers.
    w.backSeen.clear();
    delete w.tree;
    w.tree = nullptr;
    w.back->setEnabled(true);
    QTest::mouseClick(w.back, Qt::LeftButton);
    EXPECT_EQ(w.backSeen, std::vector<int>({-1}));
}

TEST(ExpertTree, PaintsTheStepsAsATreeOfBoxes)
{
    TsohoExpertTree tree;
    tree.resize(200, 190);
    tree.SetItemList(kSteps);
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255), lime = qRgb(0, 255, 0), grey = qRgb(128, 128, 128);
    // Default metrics: step i has its top at 12 + 33 i; the first and the last box stand at x 8,
    // the others at 28; the trunk runs down x 16.
    struct Pixel {
        const char *what;
        int x, y;
        QRgb colour;
    };
    const Pixel pixels[] = {
        {"current box", 15, 20, lime},
        {"indented box", 35, 85, grey},
        {"last box", 15, 150, grey},
        {"trunk below the first box", 16, 29, white},
        {"trunk", 16, 100, white},
        {"trunk above the last box", 16, 143, white},
        {"first connector, across", 30, 20, white},
        {"first connector, corner", 36, 20, white},
        {"first connector, down", 36, 40, white},
        {"connector between indented boxes", 36, 70, white},
        {"connector into the last box, down", 36, 140, white},
        {"connector into the last box, across", 24, 152, white},
        {"the last box covers the connector's end", 23, 152, grey},
        {"beside the trunk", 20, 100, black},
        {"beside a connector", 37, 40, black},
        {"background", 150, 40, black},
    };
    QImage image = tree.grab().toImage();
    for (const Pixel &p : pixels)
        EXPECT_EQ(At(image, p.x, p.y), p.colour) << p.what;
    bool caption = false;
    for (int x = 40; x < 200; ++x)
        caption = caption || At(image, x, 20) != black;
    EXPECT_TRUE(caption) << "the first caption is written right of the connector";

    // The selected caption is bold, and its area is measured in bold, also before a repaint.
    QFont bold = tree.font();
    bold.setBold(true);
    const auto areaWidth = [&](int Index) {
        const TStepRect &r = tree.StepRects()[std::size_t(Index)];
        return r.Right - r.Left - tree.BoxWidth() - tree.HorizontalSpace();
    };
    EXPECT_EQ(areaWidth(0), QFontMetrics(bold).horizontalAdvance(kSteps[0]));
    tree.SetItemIndex(2);
    EXPECT_EQ(areaWidth(0), QFontMetrics(tree.font()).horizontalAdvance(kSteps[0]));
    EXPECT_EQ(areaWidth(2), QFontMetrics(bold).horizontalAdvance(kSteps[2]));
    image = tree.grab().toImage();
    EXPECT_EQ(At(image, 15, 20), grey);
    EXPECT_EQ(At(image, 35, 85), lime);

    // Two steps both stand at the outer level; the first connector is still drawn.
    tree.SetItemList({"Start", "Finish"});
    image = tree.grab().toImage();
    EXPECT_EQ(At(image, 15, 50), grey);
    EXPECT_EQ(At(image, 16, 35), white);
    EXPECT_EQ(At(image, 36, 40), white);
    ASSERT_EQ(tree.StepRects().size(), 2u);
    EXPECT_EQ(tree.StepRects()[1].Left, 8);
}
