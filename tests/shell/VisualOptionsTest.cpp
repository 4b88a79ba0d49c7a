// The visual schemes dialog: choosing, saving, renaming and deleting schemes, the samples that
// follow each option, and what OK makes active.
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "shell/OkCancelFr.h"
#include "shell/VisualOptionsF.h"
#include "tests/kit/ModalDriver.h"
#include "tests/shell/FormFixtures.h"
#include "tests/shell/SettingsFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using formfixtures::AnswerMessages;
using modaldriver::OnNextModal;

namespace {

// Answers the next input box with Text (Cancel when empty), noting the text it proposed.
std::function<void(QDialog *)> answerInput(const QString &Text, QString *Proposed = nullptr)
{
    // The handler runs after this function has returned, so Text is captured by value. Proposed is
    // only a pointer: the string behind it must outlive the dialog.
    return [Text, Proposed](QDialog *box) {
        auto *edit = box->findChild<QLineEdit *>();
        // ASSERT_NE needs a function that returns void and leaves only this handler, not the test
        // that queued it.
        ASSERT_NE(edit, nullptr);
        if (Proposed)
            *Proposed = edit->text();
        // Empty text stands for Cancel, so this helper cannot accept an empty name.
        if (Text.isEmpty()) {
            box->reject();
            return;
        }
        edit->setText(Text);
        box->accept();
    };
}

const auto yes = [](QDialog *box) { box->done(mrYes); };
const auto dismiss = [](QDialog *box) { box->reject(); };

// Each test starts with five schemes: the built-in ones at 0 and 1, then Alpha at 2, Beta at 3 and
// Gamma at 4. The fixed indexes and counts in the tests rest on this order.
class VisualOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scope.settings.SetKey(settingsfixtures::FreshKey());
        TVisualOptions &visual = scope.settings.Preferences.Visual;
        // The built-in schemes go in before the user schemes, or Alpha would not be at index 2.
        visual.InsertBuiltInSchemes();
        // Three user schemes, each with a bar style and tree border of its own.
        const struct {
            const char *name;
            SchemeTypes::TBarManagerStyle bars;
            TBorderStyle border;
        } schemes[] = {{"Alpha", SchemeTypes::bmsStandard, bsSingle},
                       {"Beta", SchemeTypes::bmsEnhanced, bsSingle},
                       {"Gamma", SchemeTypes::bmsFlat, bsNone}};
        // The bar styles all differ, so the style shown tells which scheme was loaded. Only Gamma
        // has no tree border.
        for (const auto &s : schemes) {
            TVisualScheme *scheme = visual.Schemes.Add();
            scheme->SchemeName = QLatin1String(s.name);
            scheme->BarOptions.BarStyle = s.bars;
            scheme->TreeListOptions.BorderStyle = s.border;
        }
        visual.ActiveScheme = 0;
    }
    QStringList listed(const TfmVisualOptions *d) const
    {
        QStringList names;
        for (int i = 0; i < d->cbScheme->count(); ++i)
            names << d->cbScheme->itemText(i);
        return names;
    }
    // Gives a dialog that is not run modally, so a test can work its controls directly. Tests of
    // OK and Cancel go through ShowVisualOptions instead. The pointer is a local of the test, so
    // the dialog is gone before the fixture's settings are.
    std::unique_ptr<TfmVisualOptions> open() { return std::unique_ptr<TfmVisualOptions>(CreateForm<TfmVisualOptions>()); }

    shellfixtures::SettingsScope scope;
};

TEST_F(VisualOptionsTest, OpensOnTheActiveSchemeWithTheSaveAndDeleteRules)
{
    // Index 3 is Beta, counting the two built-in schemes and Alpha before it.
    scope.settings.SetActiveSchemeIndex(3);
    auto d = open();
    TVisualSchemes *schemes = scope.settings.GetVisualSchemes();
    EXPECT_EQ(listed(d.get()), (QStringList{schemes->Items(0)->SchemeName, schemes->Items(1)->SchemeName,
                                            QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    EXPECT_EQ(d->cbScheme->currentText(), QStringLiteral("Beta"));
    EXPECT_EQ(d->cbBarStyle->currentIndex(), int(SchemeTypes::bmsEnhanced));
    struct Case {
        int index;
        bool save, del;
    };
    // The order matters: -1 is not chosen in the box but reached by an edit, which here starts
    // from Alpha. Edited values can be saved under a name, but there is no scheme to delete.
    for (const Case &c : {Case{0, false, false}, Case{1, false, false}, Case{2, true, true}, Case{-1, true, false}}) {
        SCOPED_TRACE(c.index);
        if (c.index < 0)
            d->chUseF10->toggle();
        else
            d->cbScheme->setCurrentIndex(c.index);
        EXPECT_EQ(d->aSave->isEnabled(), c.save);
        EXPECT_EQ(d->aDelete->isEnabled(), c.del);
    }
}

TEST_F(VisualOptionsTest, SamplesFollowEachOption)
{
    auto d = open();
    d->cbScheme->setCurrentIndex(0);
    d->cbTreeBorderStyle->setCurrentIndex(0);
    EXPECT_EQ(d->tlSampleTree->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(d->tlSampleList->frameShape(), QFrame::NoFrame);
    d->cbTreeBorderStyle->setCurrentIndex(1);
    EXPECT_NE(d->tlSampleTree->frameShape(), QFrame::NoFrame);
    d->cbBarStyle->setCurrentIndex(int(SchemeTypes::bmsEnhanced));
    EXPECT_EQ(d->bmSample->Style(), TBarManagerStyle::Enhanced);
    // Flipping the box, rather than setting a fixed value, makes this a real change whatever the
    // scheme held.
    d->chSunkenBorder->setChecked(!d->chSunkenBorder->isChecked());
    EXPECT_EQ(d->bmSample->SunkenBorder(), d->chSunkenBorder->isChecked());
    // Edits follow the dialog's own controller, not the program's.
    d->EditPage.cbBorderStyle->setCurrentIndex(int(SchemeTypes::xbsNone));
    EXPECT_FALSE(d->edSample->hasFrame());
    EXPECT_EQ(d->escSample.BorderStyle, SchemeTypes::xbsNone);
    d->EditPage.cbBorderStyle->setCurrentIndex(int(SchemeTypes::xbs3D));
    EXPECT_TRUE(d->edSample->hasFrame());
    d->CheckPage.chHotTrack->setChecked(true);
    EXPECT_TRUE(d->cscSample.HotTrack);
    // Every edit made the values unnamed.
    EXPECT_EQ(d->cbScheme->currentIndex(), -1);
}

TEST_F(VisualOptionsTest, DeletingOneSchemeThenChoosingAnotherLoadsThatOne)
{
    auto d = open();
    d->cbScheme->setCurrentText(QStringLiteral("Alpha"));
    AnswerMessages({yes}, [&] {
        d->aDelete->Execute();
        return 0;
    });
    // Five names less Alpha leave four, and the choice falls back to the first built-in scheme.
    EXPECT_EQ(listed(d.get()).size(), 4);
    EXPECT_EQ(d->cbScheme->currentIndex(), 0);
    // Beta is now third in the list but still at index 3 in the collection. Taking the list
    // position 2 as a collection index would load Alpha, with the standard bar style.
    d->cbScheme->setCurrentText(QStringLiteral("Beta"));
    EXPECT_EQ(d->cbBarStyle->currentIndex(), int(SchemeTypes::bmsEnhanced));
    // Still in the collection until OK.
    EXPECT_EQ(scope.settings.GetVisualSchemes()->IndexOfName(QStringLiteral("Alpha")), 2);
}

TEST_F(VisualOptionsTest, CancelAfterDeleteKeepsTheScheme)
{
    // The handler must be set up first, because ShowVisualOptions does not return until the dialog
    // is closed from inside it.
    OnNextModal<TfmVisualOptions>([&](TfmVisualOptions *d) {
        d->cbScheme->setCurrentText(QStringLiteral("Gamma"));
        AnswerMessages({yes}, [&] {
            d->buDelete->click();
            return 0;
        });
        EXPECT_FALSE(listed(d).contains(QStringLiteral("Gamma")));
        d->frmOkCancel->buCancel->click();
    });
    EXPECT_FALSE(ShowVisualOptions());
    // Two built-in and three user schemes: the delete changed only the dialog's list.
    EXPECT_EQ(scope.settings.GetVisualSchemes()->Count(), 5);
    auto d = open();
    EXPECT_TRUE(listed(d.get()).contains(QStringLiteral("Gamma")));
}

TEST_F(VisualOptionsTest, SaveAsProposesTheFirstFreeNewName)
{
    for (const char *name : {"New Scheme 1", "New Scheme 2"})
        scope.settings.GetVisualSchemes()->Add()->SchemeName = QLatin1String(name);
    auto d = open();
    // An edit is needed first: the dialog opens on a built-in scheme, where Save is disabled.
    d->chHideFocusRect->toggle();
    QString proposed;
    shellfixtures::AnswerDialogs({answerInput(QStringLiteral("Mine"), &proposed)}, [&] {
        d->aSave->Execute();
        return 0;
    });
    EXPECT_EQ(proposed, QStringLiteral("New Scheme 3"));
    EXPECT_EQ(d->cbScheme->currentText(), QStringLiteral("Mine"));
    TVisualSchemes *schemes = scope.settings.GetVisualSchemes();
    const int mine = schemes->IndexOfName(QStringLiteral("Mine"));
    // Stops here on -1, which is no index for Items below.
    ASSERT_GE(mine, 0);
    EXPECT_EQ(schemes->Items(mine)->TreeListOptions.HideFocusRect, d->chHideFocusRect->isChecked());
}

TEST_F(VisualOptionsTest, ANameInUseIsRefusedAndCancelAddsNothing)
{
    auto d = open();
    d->chUseF10->toggle();
    const int count = scope.settings.GetVisualSchemes()->Count();
    QString name = QStringLiteral("Beta");
    // Two dialogs are answered: the input box with a name already taken, then the one that
    // follows, which is dismissed. AnswerDialogs hands back the result of SaveSchemeAs.
    const bool saved = shellfixtures::AnswerDialogs({answerInput(QStringLiteral("Beta")), dismiss},
                                                    [&] { return d->SaveSchemeAs(nullptr, name); });
    EXPECT_FALSE(saved);
    name = QStringLiteral("X");
    EXPECT_FALSE(shellfixtures::AnswerDialogs({answerInput(QString())}, [&] { return d->SaveSchemeAs(nullptr, name); }));
    EXPECT_EQ(scope.settings.GetVisualSchemes()->Count(), count);
    // The edited values are still only in the dialog's controls. No answer is queued for the
    // choice of Gamma that follows.
    EXPECT_EQ(d->UnnamedScheme(), nullptr);

    // "Save As..." on a user scheme renames it.
    d->cbScheme->setCurrentText(QStringLiteral("Gamma"));
    shellfixtures::AnswerDialogs({answerInput(QStringLiteral("Delta"))}, [&] {
        d->aSave->Execute();
        return 0;
    });
    EXPECT_EQ(scope.settings.GetVisualSchemes()->IndexOfName(QStringLiteral("Gamma")), -1);
    // Delta has Gamma's old index 4, so the scheme was renamed in place and not added again.
    // Unlike a delete, this reaches the settings without OK.
    EXPECT_EQ(scope.settings.GetVisualSchemes()->IndexOfName(QStringLiteral("Delta")), 4);
}

TEST_F(VisualOptionsTest, EditedValuesBecomeTheActiveUnnamedScheme)
{
    OnNextModal<TfmVisualOptions>([](TfmVisualOptions *d) {
        // Starting from Beta and changing one option lets the checks below tell the edited value
        // from those carried over.
        d->cbScheme->setCurrentText(QStringLiteral("Beta"));
        d->cbTabStyle->setCurrentIndex(int(SchemeTypes::ctsFlatButtons));
        d->frmOkCancel->buOK->click();
    });
    EXPECT_TRUE(ShowVisualOptions());
    TVisualScheme *active = scope.settings.GetActiveScheme();
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->SchemeName.isEmpty());
    EXPECT_EQ(active->TabCtrlOptions.TabStyle, SchemeTypes::ctsFlatButtons);
    EXPECT_EQ(active->BarOptions.BarStyle, SchemeTypes::bmsEnhanced) << "Beta's other values";

    // Choosing a name next time asks whether to keep the unnamed values; Yes names them.
    OnNextModal<TfmVisualOptions>([](TfmVisualOptions *d) {
        EXPECT_EQ(d->cbScheme->currentIndex(), -1);
        EXPECT_EQ(d->cbTabStyle->currentIndex(), int(SchemeTypes::ctsFlatButtons));
        // The change of text brings up both dialogs before it returns: first the question, then
        // the input box for the name.
        shellfixtures::AnswerDialogs({yes, answerInput(QStringLiteral("Kept"))}, [&] {
            d->cbScheme->setCurrentText(QStringLiteral("Alpha"));
            return 0;
        });
        // The dialog goes on to the scheme that was chosen, not to the one just named.
        EXPECT_EQ(d->cbScheme->currentText(), QStringLiteral("Alpha"));
        d->frmOkCancel->buCancel->click();
    });
    EXPECT_FALSE(ShowVisualOptions());
    // Kept is in the collection although the dialog was cancelled, since naming a scheme does not
    // wait for OK.
    const int kept = scope.settings.GetVisualSchemes()->IndexOfName(QStringLiteral("Kept"));
    ASSERT_GE(kept, 0);
    EXPECT_EQ(scope.settings.GetVisualSchemes()->Items(kept)->TabCtrlOptions.TabStyle, SchemeTypes::ctsFlatButtons);
}

TEST_F(VisualOptionsTest, ASchemeDeletedInFrontOfTheChosenOneLeavesTheChosenOneActive)
{
    OnNextModal<TfmVisualOptions>([](TfmVisualOptions *d) {
        // Alpha at 2 lies before Gamma at 4. Once OK removes it Gamma moves to 3, so an active
        // index left at 4 would point past the end.
        d->cbScheme->setCurrentText(QStringLiteral("Alpha"));
        AnswerMessages({yes}, [&] {
            d->buDelete->click();
            return 0;
        });
        d->cbScheme->setCurrentText(QStringLiteral("Gamma"));
        d->frmOkCancel->buOK->click();
    });
    EXPECT_TRUE(ShowVisualOptions());
    ASSERT_NE(scope.settings.GetActiveScheme(), nullptr);
    EXPECT_EQ(scope.settings.GetActiveScheme()->SchemeName, QStringLiteral("Gamma"));

    // A second settings object loaded from the same key shows that OK stored the result and did
    // not just change it in memory.
    TAppSettings fresh;
    fresh.SetKey(scope.settings.Key());
    fresh.Load();
    ASSERT_NE(fresh.GetActiveScheme(), nullptr);
    EXPECT_EQ(fresh.GetActiveScheme()->SchemeName, QStringLiteral("Gamma"));
    EXPECT_EQ(fresh.GetVisualSchemes()->IndexOfName(QStringLiteral("Alpha")), -1);

    // A form made now gets it: Gamma's trees have no border.
    TBaseForm form;
    // The tree must be a child of the form before Create for the scheme to reach it. A new
    // QTreeWidget has a frame, so NoFrame below can only come from the scheme. The form owns and
    // deletes it.
    auto *tree = new QTreeWidget(&form);
    tree->setObjectName(QStringLiteral("tlProbe"));
    form.Create();
    EXPECT_EQ(tree->frameShape(), QFrame::NoFrame);
}

} // namespace
