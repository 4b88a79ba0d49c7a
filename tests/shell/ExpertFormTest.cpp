#include "kit/SoExpertTree.h"
#include "kit/SohoBtns.h"
#include "platform/classes/Application.h"
#include "shell/ExpertF.h"
#include "tests/shell/ShellFixtures.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using shellfixtures::SettingsScope;

namespace {

// A wizard of three steps with its own help context and one edit on its page.
class ThreeStepWizard : public TfmExpert
{
public:
    ThreeStepWizard()
    {
        ExpertTree->SetItemList({QStringLiteral("Server"), QStringLiteral("Databases"), QStringLiteral("Options")});
        page = new QLineEdit;
        AddToWorkArea(page);
        ExpertTree->OnChange = [this](QObject *) { changes.push_back(ExpertTree->ItemIndex()); };
    }
    void InitHelpContext() override { SetHelpContext(this, 4711); }

    // Puts the wizard on Step, then sets the two buttons (the step list set them on the move).
    void Place(int Step, bool NextOn, bool BackOn)
    {
        ExpertTree->SetItemIndex(Step);
        buNext->setEnabled(NextOn);
        buBack->setEnabled(BackOn);
        changes.clear();
    }

    void ShowAndPaint()
    {
        show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(this));
        ExpertTree->grab(); // the step areas come from a paint
    }

    QPoint StepCentre(int Index) const
    {
        const TStepRect &r = ExpertTree->StepRects().at(std::size_t(Index));
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }

    QLineEdit *page;
    std::vector<int> changes;
};

TEST(ExpertForm, LayoutCaptionsAndResultsOfTheButtons)
{
    SettingsScope scope;
    std::unique_ptr<TfmExpert> form(CreateForm<TfmExpert>());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    EXPECT_EQ(form->size(), QSize(595, 348));
    EXPECT_FALSE(form->Sizeable());
    EXPECT_EQ(form->ExpertTree->ItemList(),
              QStringList({"Expert Start", "Expert Step", "Expert Finish"}));
    EXPECT_EQ(form->ExpertTree->ItemIndex(), 0);
    EXPECT_EQ(form->ExpertTree->geometry(), QRect(5, 5, 172, 338));
    EXPECT_EQ(form->ExpertTree->Color(), QColor(128, 128, 128));
    EXPECT_EQ(form->ExpertTree->BoxColor(), QColor(192, 192, 192));
    EXPECT_EQ(form->ExpertTree->FontColor(), QColor(255, 255, 255));
    EXPECT_EQ(form->ExpertTree->PriorBtn(), form->buBack);
    EXPECT_EQ(form->ExpertTree->NextBtn(), form->buNext);
    // The buttons' row closes the work area at the bottom.
    EXPECT_EQ(form->paWorkArea->geometry(), QRect(177, 5, 413, 338));
    EXPECT_EQ(form->paButtons->geometry(), QRect(0, 306, 413, 32));

    struct Expect {
        QPushButton *button;
        const char *name;
        const char *caption;
        int left;
    };
    for (const Expect &e : {Expect{form->buFirst, "buFirst", "&Cancel", 6}, Expect{form->buBack, "buBack", "&Back", 97},
                            Expect{form->buNext, "buNext", "&Next", 177},
                            Expect{form->buFinish, "buFinish", "&Finish", 257},
                            Expect{form->buHelp, "buHelp", "&Help", 337}}) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.button->objectName(), QLatin1String(e.name));
        EXPECT_EQ(e.button->text(), QLatin1String(e.caption));
        EXPECT_EQ(e.button->geometry(), QRect(e.left, 7, 75, 25));
        EXPECT_EQ(e.button->parentWidget(), form->paButtons);
    }
    EXPECT_FALSE(form->buBack->isEnabled());
    EXPECT_TRUE(form->buNext->isDefault());
    EXPECT_FALSE(form->buNext->icon().isNull());
    EXPECT_EQ(form->CancelButton(), form->buFirst);
}

// A click on a step of the list moves only the way whose button is enabled, never to the current
// step; OnChange runs exactly when the step changed.
TEST(ExpertForm, StepListClicksFollowTheEnabledButtons)
{
    SettingsScope scope;
    std::unique_ptr<ThreeStepWizard> wizard(CreateForm<ThreeStepWizard>());
    wizard->ShowAndPaint();

    struct Case {
        int from;
        bool nextOn, backOn;
        int click;
        int reached;
    };
    const Case cases[] = {
        {0, true, false, 2, 2},  // skips forward over a step while Next is enabled
        {0, true, false, 1, 1},
        {0, false, true, 1, 0},  // Next disabled: no later step
        {0, false, true, 2, 0},
        {2, false, true, 0, 0},  // back over a step while Back is enabled
        {2, true, false, 1, 2},  // Back disabled: no earlier step
        {2, true, false, 0, 2},
        {1, false, true, 2, 1},  // each way decided by its own button
        {1, false, true, 0, 0},
        {1, true, true, 1, 1},   // the current step: nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " click " << c.click << " next " << c.nextOn
                                        << " back " << c.backOn);
        wizard->Place(c.from, c.nextOn, c.backOn);
        wizard->ExpertTree->grab();
        QTest::mouseClick(wizard->ExpertTree, Qt::LeftButton, {}, wizard->StepCentre(c.click));
        EXPECT_EQ(wizard->ExpertTree->ItemIndex(), c.reached);
        EXPECT_EQ(wizard->changes, c.reached == c.from ? std::vector<int>{} : std::vector<int>{c.reached});
    }

    // The guard itself puts a refused target back to the current step.
    wizard->Place(1, false, false);
    for (int target : {0, 1, 2}) {
        int next = target;
        EXPECT_FALSE(wizard->ExpertTreeChanging(wizard->ExpertTree, next));
        EXPECT_EQ(next, 1);
    }
    wizard->Place(1, true, true);
    int next = 2;
    EXPECT_TRUE(wizard->ExpertTreeChanging(wizard->ExpertTree, next));
    EXPECT_EQ(next, 2);
}

TEST(ExpertForm, EnterPressesNextCancelEndsTheRunAndHelpAsksForTheFormsContext)
{
    SettingsScope scope;
    std::unique_ptr<ThreeStepWizard> wizard(CreateForm<ThreeStepWizard>());
    std::vector<std::pair<int, int>> help;
    SetApplicationHelpHandler([&](int Command, int Data) {
        help.emplace_back(Command, Data);
        return true;
    });

    int modal = -1;
    QTimer::singleShot(0, [&] {
        QTest::keyClick(wizard->page, Qt::Key_Return);
        EXPECT_EQ(wizard->ExpertTree->ItemIndex(), 1) << "Enter presses Next, which moves the list";
        EXPECT_TRUE(wizard->buBack->isEnabled());
        EXPECT_TRUE(wizard->isVisible()) << "Next has no modal result";
        QTest::mouseClick(wizard->buHelp, Qt::LeftButton);
        QTest::mouseClick(wizard->buFirst, Qt::LeftButton);
    });
    modal = wizard->ShowModal();
    EXPECT_EQ(modal, int(mrCancel));
    EXPECT_EQ(help, (std::vector<std::pair<int, int>>{{HELP_CONTEXT, 4711}}));

    QTimer::singleShot(0, [&] { QTest::keyClick(wizard->page, Qt::Key_Escape); });
    EXPECT_EQ(wizard->ShowModal(), int(mrCancel)) << "Escape presses Cancel";
    SetApplicationHelpHandler(nullptr);
}

} // namespace
