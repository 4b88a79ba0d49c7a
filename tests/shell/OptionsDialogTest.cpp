// The environment options dialog: every kind of control loaded from and written to the settings,
// the check before anything is written, the window-style rule, the start page, the dependent
// controls and the explorer's rebuild.
#include "kit/SohoMessageDlg.h"
#include "platform/classes/RadioGroup.h"
#include "shell/ColorControls.h"
#include "shell/FormHost.h"
#include "shell/OkCancelFr.h"
#include "shell/OptionsF.h"
#include "tests/kit/ModalDriver.h"
#include "tests/shell/ExplorerFixtures.h"
#include "tests/shell/FormFixtures.h"
#include "tests/shell/SettingsFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using modaldriver::OnNextModal;
using namespace settingsfixtures;

namespace {

// Each test gives the settings object in scope a fresh key, opens the modal dialog through run(),
// and then compares two views of the outcome: scope.settings as it stands in memory, and stored(),
// a second object loaded from the same key. A difference between the two means a value was set but
// not saved, or saved but not set.
class OptionsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The key is kept beside the settings object because stored() and the check for an absent
        // key must address the same place later.
        key = FreshKey();
        scope.settings.SetKey(key);
    }
    // The pending window style lives outside the fixture, so a test that ends with one set would
    // pass it on to the next test.
    void TearDown() override { SetPendingMDIStyle(std::nullopt); }

    // The settings as a fresh object reads them from the store.
    std::unique_ptr<TAppSettings> stored() const
    {
        // A second object starts without the values set on scope.settings, so what it returns
        // after Load comes from the store.
        auto fresh = std::make_unique<TAppSettings>();
        fresh->SetKey(key);
        fresh->Load();
        return fresh;
    }

    // Runs the dialog on Page, letting Act change it, then pressing OK or Cancel.
    bool run(const std::function<void(TfmOptions *)> &Act, bool Ok, int Page = 0)
    {
        // The handler is registered first because ShowEnvironmentOptions does not return until the
        // dialog is closed. Act and Ok are captured by reference, so the handler has to run before
        // run returns.
        OnNextModal<TfmOptions>([&](TfmOptions *d) {
            Act(d);
            (Ok ? d->frmOkCancel->buOK : d->frmOkCancel->buCancel)->click();
        });
        return ShowEnvironmentOptions(Page);
    }

    shellfixtures::SettingsScope scope;
    QString key;
};

// The change step of the font case writes the family here and its after step reads it. The two
// lambdas have no common capture, so a function-local static carries the value.
QString &chosenFont()
{
    static QString family;
    return family;
}

// The steps run in the order before, save, loaded, change, OK, after. Only before may be left
// empty; the others are called without a test, and calling an empty std::function throws.
struct ControlCase {
    const char *name;
    std::function<void(TAppSettings &)> before;
    std::function<void(TfmOptions *)> loaded;
    std::function<void(TfmOptions *)> change;
    std::function<void(TAppSettings &)> after;
};

// Two tests use this table. One walks through all the steps of a row with a dialog of its own; the
// other runs every change step in a single dialog without any before step. A change step must
// therefore work without its row's preparation and beside the other rows.
std::vector<ControlCase> controlCases()
{
    // The negated box says "disable" while the setting says "allowed", so ticking it must store
    // false. The out-of-range rows check the fallback: zoom ordinal 7 loads as index 0, and
    // pressing OK without touching it stores zooFullScreen.
    return {
        {"check box", {}, [](TfmOptions *d) { EXPECT_FALSE(d->chStripy->isChecked()); },
         [](TfmOptions *d) { d->chStripy->setChecked(true); },
         [](TAppSettings &s) { EXPECT_TRUE(s.GetStripyGrid()); }},
        {"negated box", {}, [](TfmOptions *d) { EXPECT_FALSE(d->chDisableMultiInsts->isChecked()); },
         [](TfmOptions *d) { d->chDisableMultiInsts->setChecked(true); },
         [](TAppSettings &s) { EXPECT_FALSE(s.GetMultiInstances()); }},
        {"set member", {}, [](TfmOptions *d) { EXPECT_TRUE(d->chExit->isChecked()); },
         [](TfmOptions *d) { d->chExit->setChecked(false); },
         [](TAppSettings &s) {
             // Confirmations are a set, so clearing one box must take out its own member and leave
             // the rest. The second member, whose box is not touched, proves that.
             EXPECT_FALSE(s.GetConfirmations().contains(encAppExit));
             EXPECT_TRUE(s.GetConfirmations().contains(encDropObject));
         }},
        {"radio group on an out-of-range ordinal", [](TAppSettings &s) { s.SetZoomOptions(TEnvZoomOptions(7)); },
         [](TfmOptions *d) { EXPECT_EQ(d->rgZoom->ItemIndex(), 0); }, [](TfmOptions *) {},
         [](TAppSettings &s) { EXPECT_EQ(s.GetZoomOptions(), zooFullScreen); }},
        {"paper size out of range", [](TAppSettings &s) { s.SetReportPaperSize(9); },
         [](TfmOptions *d) { EXPECT_EQ(d->raPaperSize->ItemIndex(), 0); },
         [](TfmOptions *d) { d->raPaperSize->SetItemIndex(1); },
         [](TAppSettings &s) { EXPECT_EQ(s.GetReportPaperSize(), 1); }},
        {"list mapped by caption", {},
         [](TfmOptions *d) { EXPECT_EQ(d->cbConditionButton->currentText(), QStringLiteral("Flat")); },
         [](TfmOptions *d) { d->cbConditionButton->setCurrentText(QStringLiteral("3D-look")); },
         [](TAppSettings &s) { EXPECT_EQ(s.GetQBStyle()->ButtonStyle(), qbs3DLook); }},
        {"list by position", {}, [](TfmOptions *d) { EXPECT_EQ(d->cbObjBorder->currentIndex(), int(edgeRaised)); },
         [](TfmOptions *d) { d->cbObjBorder->setCurrentIndex(int(edgeSunken)); },
         [](TAppSettings &s) { EXPECT_EQ(s.GetDesignerBorderKind(), edgeSunken); }},
        {"spin", {}, [](TfmOptions *d) { EXPECT_EQ(d->edLimit->value(), 1000); },
         [](TfmOptions *d) { d->edLimit->setValue(250); }, [](TAppSettings &s) { EXPECT_EQ(s.GetLimitRecords(), 250); }},
        {"colour box", {}, [](TfmOptions *d) { EXPECT_EQ(d->pxWorkArea->Color(), clWhite); },
         [](TfmOptions *d) {
             // The two boxes write to different palette objects, one of the designer and one
             // returned by GetQBPalette, so a value written to the wrong palette is noticed.
             d->pxWorkArea->SetColor(0x123456);
             d->pxTableClient->SetColor(0x00AA00);
         },
         [](TAppSettings &s) {
             EXPECT_EQ(s.GetDesignerPalette()->Color, 0x123456u);
             EXPECT_EQ(s.GetQBPalette()->TableClient(), 0x00AA00u);
             // An untouched box keeps its system colour.
             EXPECT_EQ(s.GetQBPalette()->InactiveCaption(), clBtnFace);
         }},
        {"colour list on a colour outside its entries", [](TAppSettings &s) { s.SetGridColor(0x123456); },
         [](TfmOptions *d) {
             // 0x123456 is not an entry of the list, so the control shows its default entry
             // instead. The after step then requires that this display does not overwrite the
             // stored colour when OK is pressed.
             EXPECT_TRUE(d->cbGridColor->DefaultSelected());
             EXPECT_EQ(d->cbRowColor->ColorValue(), clHighlight);
         },
         [](TfmOptions *d) { d->cbNullColor->SetColorValue(clRed); },
         [](TAppSettings &s) {
             EXPECT_EQ(s.GetGridColor(), 0x123456u);
             EXPECT_EQ(s.GetRowColor(), clHighlight);
             EXPECT_EQ(s.GetNullColor(), clRed);
         }},
        {"font and size", {}, [](TfmOptions *d) { EXPECT_EQ(d->cbFontSize->currentText(), QStringLiteral("8")); },
         [](TfmOptions *d) {
             d->cbFonts->setCurrentFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
             // The family is read back from the combo box, which may settle on another one than
             // requested, so the comparison does not depend on the fonts installed.
             chosenFont() = d->cbFonts->currentFont().family();
             d->cbFontSize->setEditText(QStringLiteral("14"));
             // The sample must follow the typed size at once, before OK.
             EXPECT_EQ(d->paFontSample->font().pointSize(), 14);
         },
         [](TAppSettings &s) {
             EXPECT_EQ(s.GetSysFontSize(), 14);
             EXPECT_EQ(s.GetSysFontName(), chosenFont());
         }},
        {"display format list", {},
         [](TfmOptions *d) { EXPECT_EQ(d->cbIntMask->currentText(), QStringLiteral("#,###,##0")); },
         [](TfmOptions *d) { d->cbIntMask->setEditText(QStringLiteral("0.00")); },
         [](TAppSettings &s) {
             EXPECT_EQ(s.GetGridIntFormat(), QStringLiteral("0.00"));
             // The format in use must also be found in the list of formats, at index 1 counted
             // from 0. A change to the default formats or to the order of insertion changes this
             // number.
             EXPECT_EQ(s.GetGridIntFormats()->IndexOf(QStringLiteral("0.00")), 1);
         }},
    };
}

TEST_F(OptionsDialogTest, EachControlKindLoadsAndIsStoredOnOk)
{
    for (const ControlCase &c : controlCases()) {
        SCOPED_TRACE(c.name);
        // All rows share one key, so each starts again from the defaults and not from what the row
        // before it stored. The before step has to come after this reset, which would otherwise
        // wipe its value.
        scope.settings.SetDefaults();
        if (c.before)
            c.before(scope.settings);
        scope.settings.Save();
        EXPECT_TRUE(run([&](TfmOptions *d) {
            c.loaded(d);
            c.change(d);
        }, true));
        // The same expectations are applied to the object in memory and to one read back from the
        // store, so OK must have updated both.
        c.after(scope.settings);
        c.after(*stored());
    }
}

TEST_F(OptionsDialogTest, CancelChangesNothing)
{
    // Saving first lets one snapshot serve for both comparisons at the end: the store and the
    // memory hold the same values before the dialog opens.
    scope.settings.Save();
    const auto memory = Flatten(scope.settings);
    EXPECT_FALSE(run([](TfmOptions *d) {
        for (const ControlCase &c : controlCases())
            c.change(d);
        // These three controls are not touched by any row of the table: another colour box, the
        // host switch and the window style.
        d->pxActiveCaption->SetColor(0x0000AA);
        d->chShowHost->setChecked(!d->chShowHost->isChecked());
        d->rgEnvStyle->SetItemIndex(1);
    }, false));
    EXPECT_EQ(Flatten(scope.settings), memory);
    EXPECT_EQ(Flatten(*stored()), memory);
}

TEST_F(OptionsDialogTest, AFontSizeThatIsNoNumberKeepsTheDialogOpenAndChangesNothing)
{
    // Nothing is saved before the dialog opens, so the key does not exist yet. Its absence at the
    // end shows that the refused OK wrote nothing at all.
    const auto memory = Flatten(scope.settings);
    bool refused = false;
    OnNextModal<TfmOptions>([&](TfmOptions *d) {
        // Two valid changes go in beside the bad size. Had OK begun to write before checking, one
        // of them would show up in the settings or as a pending window style.
        d->chSplash->setChecked(!d->chSplash->isChecked());
        d->rgEnvStyle->SetItemIndex(1);
        // The text begins with a digit on purpose: a conversion that stops at the first bad
        // character would accept it as 1.
        d->cbFontSize->setEditText(QStringLiteral("1x"));
        // Starting on another page makes the jump to the fonts page visible.
        d->FocusPage(TfmOptions::tsPreferences);
        formfixtures::AnswerMessages({[](QDialog *box) { box->reject(); }}, [&] {
            d->frmOkCancel->buOK->click();
            return modaldriver::WaitUntil([&] { return d->Pages->currentIndex() == TfmOptions::tsFonts; });
        });
        // The state is taken while the dialog is still up and checked after the call, when the
        // dialog has been closed.
        refused = d->isVisible();
        EXPECT_EQ(d->Pages->currentIndex(), int(TfmOptions::tsFonts));
        EXPECT_EQ(d->tlOptions->currentItem(), d->PageNode(TfmOptions::tsFonts));
        QWidget *focus = d->focusWidget();
        // An editable combo box can hand the focus to its inner line edit, so both widgets count.
        EXPECT_TRUE(focus == d->cbFontSize || d->cbFontSize->isAncestorOf(focus));
        // A refused OK leaves the modal loop running, so the handler has to close the dialog
        // itself. This Cancel is also why the call below returns false.
        d->frmOkCancel->buCancel->click();
    });
    EXPECT_FALSE(ShowEnvironmentOptions(0));
    EXPECT_TRUE(refused);
    EXPECT_EQ(Flatten(scope.settings), memory);
    EXPECT_FALSE(shellfixtures::KeyExists(key)) << "nothing saved";
    EXPECT_FALSE(PendingMDIStyle().has_value());
}

TEST_F(OptionsDialogTest, AChangedWindowStyleWaitsForTheNextStartAndIsAnnouncedOnce)
{
    // Style true is the running one and corresponds to item 0 of the radio group; item 1 is the
    // other style.
    scope.settings.SetMDIStyle(true);
    int messages = 0;
    const auto countBox = [&](QDialog *box) {
        ++messages;
        box->accept();
    };
    formfixtures::AnswerMessages({countBox}, [&] {
        return run([](TfmOptions *d) {
            // The zoom group follows the radio button immediately, without waiting for OK:
            // disabled at item 0, enabled at item 1.
            EXPECT_FALSE(d->rgZoom->isEnabled());
            d->rgEnvStyle->SetItemIndex(1);
            EXPECT_TRUE(d->rgZoom->isEnabled());
        }, true);
    });
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(scope.settings.GetMDIStyle()) << "the running style stays";
    ASSERT_TRUE(PendingMDIStyle().has_value());
    // The optional has a value and that value is false; testing has_value() alone would not tell
    // which style is waiting.
    EXPECT_FALSE(*PendingMDIStyle());

    // Opened again: it shows the chosen style, and OK without a change says nothing more.
    formfixtures::AnswerMessages({}, [&] {
        return run([](TfmOptions *d) { EXPECT_EQ(d->rgEnvStyle->ItemIndex(), 1); }, true);
    });
    EXPECT_EQ(messages, 1);
    EXPECT_FALSE(*PendingMDIStyle());

    // Back to the running style: nothing pending any more.
    formfixtures::AnswerMessages({countBox}, [&] {
        return run([](TfmOptions *d) { d->rgEnvStyle->SetItemIndex(0); }, true);
    });
    // Choosing the running style empties the optional; it does not store true in it.
    EXPECT_FALSE(PendingMDIStyle().has_value());
}

TEST_F(OptionsDialogTest, StartPageShowsItsPageWithItsNodeFocused)
{
    EXPECT_FALSE(run([](TfmOptions *d) {
        EXPECT_EQ(d->Pages->currentIndex(), int(TfmOptions::tsSQLMonitor));
        // ASSERT returns from this lambda alone, so after a failure run() still presses Cancel and
        // the test does not hang.
        ASSERT_NE(d->tlOptions->currentItem(), nullptr);
        EXPECT_EQ(d->tlOptions->currentItem()->text(0), QStringLiteral("SQL Monitor"));
        EXPECT_TRUE(d->tlOptions->currentItem()->parent()->isExpanded());
    }, false, TfmOptions::tsSQLMonitor));
    // The start page given at the end of this call is 99, which is no page of the dialog; the
    // preferences page must appear instead.
    EXPECT_FALSE(run([](TfmOptions *d) {
        EXPECT_EQ(d->Pages->currentIndex(), int(TfmOptions::tsPreferences));
        // Every node shows its own page.
        for (int page = 0; page < TfmOptions::PageCount; ++page) {
            d->tlOptions->setCurrentItem(d->PageNode(page));
            EXPECT_EQ(d->Pages->currentIndex(), page);
        }
    }, false, 99));
    // The options opener is the dialog.
    InstallOptionsOpeners();
    // The value -1 is no page, so it would show that the opener did not bring up the dialog.
    int page = -1;
    OnNextModal<TfmOptions>([&](TfmOptions *d) {
        page = d->Pages->currentIndex();
        d->reject();
    });
    ShellOpeners().ShowEnvironmentOptions(TfmOptions::tsGrids);
    // The opener is shared by the whole program, so it is emptied again before the test ends.
    ShellOpeners().ShowEnvironmentOptions = nullptr;
    EXPECT_EQ(page, int(TfmOptions::tsGrids));
}

TEST_F(OptionsDialogTest, DependentControlsFollowTheirSwitch)
{
    // The form is created without being run as a dialog, so LoadControls has to be called by hand.
    std::unique_ptr<TfmOptions> d(CreateForm<TfmOptions>());
    d->LoadControls();
    struct Rule {
        QCheckBox *box;
        QWidget *dependent;
        bool enabledWhenChecked;
    };
    // The last two rules mirror each other: each of the two grid boxes switches the other one off.
    for (const Rule &r : {Rule{d->chWinRestrict, d->edOpenNumber, true},
                          Rule{d->chAbortOnError, d->chRollbackOnAbort, true},
                          Rule{d->chDisableTransactConfirm, d->cbDefAction, true},
                          Rule{d->chLogSQLEvents, d->edSQLLog, true},
                          Rule{d->chLogSQLEvents, d->chClearSQLLog, true},
                          Rule{d->chSelectAll, d->edLimit, false},
                          Rule{d->chFitColumns, d->chSaveGridView, false},
                          Rule{d->chSaveGridView, d->chFitColumns, false}}) {
        SCOPED_TRACE(r.box->objectName().toStdString() + " -> " + r.dependent->objectName().toStdString());
        // The pair of grid boxes disables each other: start from both off.
        d->chFitColumns->setChecked(false);
        d->chSaveGridView->setChecked(false);
        for (bool on : {true, false}) {
            r.box->setChecked(on);
            // The control is enabled when both flags agree. For chSelectAll the flag is false, so
            // checking the box gives true == false and edLimit must be disabled.
            EXPECT_EQ(r.dependent->isEnabled(), on == r.enabledWhenChecked);
        }
    }
    // The log limit needs both boxes; rollback is cleared when abort goes.
    d->chLogSQLEvents->setChecked(true);
    d->chClearSQLLog->setChecked(false);
    // Logging is on but clearing is off, so one box of the two is not enough.
    EXPECT_FALSE(d->edSQLLogLimit->isEnabled());
    d->chClearSQLLog->setChecked(true);
    EXPECT_TRUE(d->edSQLLogLimit->isEnabled());
    d->chAbortOnError->setChecked(true);
    d->chRollbackOnAbort->setChecked(true);
    d->chAbortOnError->setChecked(false);
    // Disabling the box is not enough: a tick left behind would still be stored on OK.
    EXPECT_FALSE(d->chRollbackOnAbort->isChecked());
}

TEST_F(OptionsDialogTest, EncryptedPasswordsFlagIsTheRegisteredListsOwn)
{
    TMyRepository repository;
    auto *list = static_cast<TMyDatabases *>(repository.Databases());
    // The list has to be the registered one while the dialog runs, because the box reads and
    // writes its flag there.
    shellfixtures::RegisteredScope registered(list);
    EXPECT_TRUE(run([](TfmOptions *d) {
        EXPECT_FALSE(d->chEncPasswords->isChecked());
        d->chEncPasswords->setChecked(true);
    }, true));
    // The flag is read from the list itself, since it belongs to that object and not to the
    // settings.
    EXPECT_TRUE(list->Encrypted);
}

TEST_F(OptionsDialogTest, OpenWindowsAreToldInOrder)
{
    TBaseForm form;
    form.setObjectName(QStringLiteral("fmProbe"));
    QStringList calls;
    // The hooks are shared and the lambdas below refer to locals of this test, so the old set is
    // copied here and put back before those locals go.
    auto saved = OptionsChangedHooks();
    OptionsChangedHooks().WindowOptions.push_back([&](QWidget *w) {
        // The hooks may be called with other widgets too; the test counts its own form alone.
        if (w == &form)
            calls << QStringLiteral("window");
    });
    OptionsChangedHooks().FrameOptions.push_back([&](QWidget *w) {
        if (w == &form)
            calls << QStringLiteral("frames:") + QString::number(form.font().pointSize());
    });
    // Starting from 8 makes 13 a real change. The size recorded in the second call then shows
    // which font the form had at that moment.
    scope.settings.SetSysFontSize(8);
    run([](TfmOptions *d) { d->cbFontSize->setEditText(QStringLiteral("13")); }, true);
    OptionsChangedHooks() = saved;
    // The frames come after the form took the new fonts.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("window"), QStringLiteral("frames:13")}));
}

// The explorer rebuilds its tree only when "Show hosts" really changed.
struct OptionsExplorerTest : explorerfixtures::ExplorerFixture {
    // This fixture has another base class, so it brings its own short form of run(), which presses
    // OK on page 0.
    bool run(const std::function<void(TfmOptions *)> &Act)
    {
        OnNextModal<TfmOptions>([&](TfmOptions *d) {
            Act(d);
            d->frmOkCancel->buOK->click();
        });
        return ShowEnvironmentOptions(0);
    }
};

TEST_F(OptionsExplorerTest, ShowHostsOnAndOffRebuildsNothing)
{
    scope.settings.SetKey(FreshKey());
    explorer = std::make_unique<TfmDBExplorer>();
    const bool hosts = scope.settings.GetShowHosts();
    // The address of the first item stands for the whole tree: a rebuild replaces the items, so an
    // unchanged pointer means the tree was left alone.
    QTreeWidgetItem *top = explorer->tlObjects->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(run([](TfmOptions *d) {
        // Two toggles end at the starting value. The box has changed twice in between, so reacting
        // to the clicks and not to the final value would rebuild the tree.
        d->chShowHost->setChecked(!d->chShowHost->isChecked());
        d->chShowHost->setChecked(!d->chShowHost->isChecked());
    }));
    EXPECT_EQ(explorer->tlObjects->topLevelItem(0), top) << "the tree was not rebuilt";

    EXPECT_TRUE(run([](TfmOptions *d) { d->chShowHost->setChecked(!d->chShowHost->isChecked()); }));
    EXPECT_EQ(scope.settings.GetShowHosts(), !hosts);
    EXPECT_EQ(explorer->aShowHosts->isChecked(), !hosts);
    ASSERT_GT(explorer->tlObjects->topLevelItemCount(), 0);
    // Hosts shown: the database sits under its host node.
    const bool underHost = explorer->FindHostNode(explorer->tlObjects, sales) != nullptr;
    // If hosts were hidden at first, they are shown now and the database must have a host node; if
    // they were shown, there must be none.
    EXPECT_EQ(underHost, !hosts);
}

} // namespace
