// The editor options dialog: every kind of control loaded from and written to the settings, the
// colour elements and their preview, Cancel leaving everything alone, OK reaching open editors,
// and a bad font size refused before anything is written.
#include "shell/ColorControls.h"
#include "shell/DlgForm.h"
#include "shell/GlobalDm.h"
#include "shell/MySQLSyn.h"
#include "shell/OkCancelFr.h"
#include "sql/EditorOptionsF.h"
#include "sql/MySQLMemo.h"
#include "sql/SynLexers.h"
#include "tests/kit/ModalDriver.h"
#include "tests/shell/FormFixtures.h"
#include "tests/shell/SettingsFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/sql/MemoFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <memory>

using modaldriver::OnNextModal;

namespace {

// Gives each test its own settings key, a settings object bound to it and the global module, and
// offers two ways to look at the dialog's work: run drives it as a modal window, stored reads back
// what was saved.
class EditorOptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The key is set before the module is created, so whatever the module reads from these
        // settings already belongs to this test.
        key = settingsfixtures::FreshKey();
        scope.settings.SetKey(key);
        module = std::make_unique<TdmGlobal>();
    }
    // The module goes here, while the settings object declared before it still exists.
    void TearDown() override { module.reset(); }

    // Loads the saved values into a new object under the same key. Comparing with it shows what
    // reached the store, which the settings object in memory cannot prove.
    std::unique_ptr<TAppSettings> stored() const
    {
        auto fresh = std::make_unique<TAppSettings>();
        fresh->SetKey(key);
        fresh->Load();
        return fresh;
    }
    // Runs the dialog, letting Act change it, then pressing OK or Cancel.
    bool run(const std::function<void(TfmEditorOptions *)> &Act, bool Ok)
    {
        // The handler has to be registered first, because ShowEditorOptions does not return until
        // the dialog is closed. The result is true for OK and false for Cancel, and the tests
        // check it.
        OnNextModal<TfmEditorOptions>([&](TfmEditorOptions *d) {
            Act(d);
            (Ok ? d->frmOkCancel->buOK : d->frmOkCancel->buCancel)->click();
        });
        return ShowEditorOptions();
    }

    shellfixtures::SettingsScope scope;
    QString key;
    std::unique_ptr<TdmGlobal> module;
};

// Finds a fixed-pitch family other than the given one, so that choosing it is a real change. On a
// system with no second one it returns the current family, and the font case then still passes but
// proves only the size.
QString otherFixedFont(const QString &Current)
{
    for (const QString &family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family) && family != Current)
            return family;
    return Current;
}

// One round through the dialog: before prepares the settings, loaded checks what the controls
// show, change operates them, and after checks the result. The last one is run on the stored
// settings and again on those in memory.
struct OptionCase {
    const char *name;
    std::function<void(TAppSettings &)> before;
    std::function<void(TfmEditorOptions *)> loaded;
    std::function<void(TfmEditorOptions *)> change;
    std::function<void(TAppSettings &)> after;
};

} // namespace

TEST_F(EditorOptions, EveryKindOfOptionLoadsAndSaves)
{
    // Static, so that the lambdas of the table can share it without capturing anything: the change
    // step sets it and the after step reads it.
    static QString font;
    const OptionCase cases[] = {
        {"switches",
         [](TAppSettings &s) { s.SetEditorOptions({myeoAutoIndent, myeoShowHyperlinks}); },
         [](TfmEditorOptions *d) {
             EXPECT_TRUE(d->chAutoIndent->isChecked());
             EXPECT_TRUE(d->chShowHyperlinks->isChecked());
             EXPECT_FALSE(d->chShowLineNums->isChecked());
         },
         [](TfmEditorOptions *d) {
             d->chAutoIndent->setChecked(false);
             d->chShowLineNums->setChecked(true);
             d->chInsertMode->setChecked(true);
         },
         [](TAppSettings &s) {
             // The set is compared as a whole. Auto indent was switched off, two switches were
             // added, and the hyperlinks, which nobody touched, must survive.
             EXPECT_EQ(s.GetEditorOptions(), (TEditorOptions{myeoShowHyperlinks, myeoShowLineNums, myeoInsertMode}));
         }},
        {"tabs and undo",
         [](TAppSettings &s) {
             s.SetSmartTabs(false);
             s.SetTabStops(4);
             s.SetUndoLimit(500);
         },
         [](TfmEditorOptions *d) {
             EXPECT_EQ(d->edTabStops->value(), 4);
             EXPECT_EQ(d->edUndoLimit->value(), 500);
             EXPECT_TRUE(d->edTabStops->isEnabled());
         },
         [](TfmEditorOptions *d) {
             d->edTabStops->setValue(2);
             d->edUndoLimit->setValue(10000);
             d->chSmartTabs->setChecked(true);
             // Smart tabs leave the tab stops nothing to say.
             EXPECT_FALSE(d->edTabStops->isEnabled());
             EXPECT_FALSE(d->laTabStops->isEnabled());
         },
         [](TAppSettings &s) {
             EXPECT_TRUE(s.GetSmartTabs());
             EXPECT_EQ(s.GetTabStops(), 2);
             EXPECT_EQ(s.GetUndoLimit(), 10000);
         }},
        {"margin and gutter",
         [](TAppSettings &s) {
             s.SetVisibleRightMargin(true);
             s.SetRightMargin(100);
             s.SetVisibleGutter(false);
         },
         [](TfmEditorOptions *d) {
             EXPECT_TRUE(d->chRightMarginVisible->isChecked());
             EXPECT_EQ(d->edRightMargin->value(), 100);
         },
         [](TfmEditorOptions *d) {
             d->chRightMarginVisible->setChecked(false);
             d->edRightMargin->setValue(72);
             d->chGutterVisible->setChecked(true);
             d->edGutterWidth->setValue(44);
         },
         [](TAppSettings &s) {
             EXPECT_FALSE(s.GetVisibleRightMargin());
             EXPECT_EQ(s.GetRightMargin(), 72);
             EXPECT_TRUE(s.GetVisibleGutter());
             EXPECT_EQ(s.GetGutterWidth(), 44);
         }},
        {"font and size",
         [](TAppSettings &s) { s.GetEditorFont()->Size = 11; },
         [](TfmEditorOptions *d) { EXPECT_EQ(d->cbEditFontSize->currentText(), QStringLiteral("11")); },
         [](TfmEditorOptions *d) {
             // The current family is passed in so that the choice differs from it.
             font = otherFixedFont(d->cbEditFont->currentFont().family());
             d->cbEditFont->setCurrentFont(QFont(font));
             d->cbEditFontSize->setCurrentText(QStringLiteral("15"));
             // The sample follows at once.
             EXPECT_EQ(d->paSample->font().pointSize(), 15);
             // Read back from the box, which may settle on another family name than the one asked
             // for; the settings are compared with what the box really shows.
             font = d->cbEditFont->currentFont().family();
         },
         [](TAppSettings &s) {
             EXPECT_EQ(s.GetEditorFont()->Name, font);
             EXPECT_EQ(s.GetEditorFont()->Size, 15);
         }},
        {"completion delay and case",
         [](TAppSettings &s) {
             s.SetCodeCompletion(true);
             s.SetCodeDelay(800);
             s.SetCodeCase(eccUpper);
         },
         [](TfmEditorOptions *d) {
             // The settings hold milliseconds and the control shows seconds: 800 appears as 0.8,
             // and the 1.2 entered below is stored as 1200.
             EXPECT_DOUBLE_EQ(d->edCodeDelay->value(), 0.8);
             // The position in the list stands for the code case: 1 is eccUpper here, and choosing
             // 2 below gives eccFirstUpper.
             EXPECT_EQ(d->cbCodeCase->currentIndex(), 1);
             EXPECT_TRUE(d->edCodeDelay->isEnabled());
         },
         [](TfmEditorOptions *d) {
             d->edCodeDelay->setValue(1.2);
             d->cbCodeCase->setCurrentIndex(2);
             d->chCodeParams->setChecked(true);
         },
         [](TAppSettings &s) {
             EXPECT_EQ(s.GetCodeDelay(), 1200);
             EXPECT_EQ(s.GetCodeCase(), eccFirstUpper);
             EXPECT_TRUE(s.GetCodeParameters());
         }},
        {"templates and list",
         [](TAppSettings &s) {
             s.SetEmulateTypewriting(false);
             s.SetListSort(qsByScope);
         },
         [](TfmEditorOptions *d) {
             // The typing delay can be edited only while typewriting is on. The change step ticks
             // the box and expects the field to open at once, before OK.
             EXPECT_FALSE(d->edTypeDelay->isEnabled());
             EXPECT_TRUE(d->raSortByScope->isChecked());
         },
         [](TfmEditorOptions *d) {
             d->chKeyTemplate->setChecked(false);
             d->chTypeWriting->setChecked(true);
             EXPECT_TRUE(d->edTypeDelay->isEnabled());
             d->edTypeDelay->setValue(17);
             d->chColorScopes->setChecked(true);
             d->raSortByName->setChecked(true);
         },
         [](TAppSettings &s) {
             EXPECT_FALSE(s.GetUseKeyboardTemplate());
             EXPECT_TRUE(s.GetEmulateTypewriting());
             EXPECT_EQ(s.GetTypewritingDelay(), 17);
             EXPECT_TRUE(s.GetColorScopes());
             EXPECT_EQ(s.GetListSort(), qsByName);
         }},
    };
    // The cases share one settings object, so what one leaves behind is the start of the next;
    // each before step sets the values its own checks rely on.
    for (const OptionCase &c : cases) {
        SCOPED_TRACE(c.name);
        c.before(scope.settings);
        // Saved as well, so that store and memory agree when the dialog opens and a later
        // difference comes from the dialog.
        scope.settings.Save();
        ASSERT_TRUE(run(
            [&](TfmEditorOptions *d) {
                c.loaded(d);
                c.change(d);
            },
            true));
        c.after(*stored());
        c.after(scope.settings);
    }
    // The completion timer takes the new delay at once.
    EXPECT_EQ(module->SmartTimer->interval(), 1200);
}

TEST_F(EditorOptions, ElementsAndPreview)
{
    TEditorColors *colors = scope.settings.GetEditorColors();
    // Two elements with opposite rules: comments fall back on the default background, strings have
    // a yellow one of their own. Changing the default later must reach the first and pass by the
    // second.
    colors->CommentAttri.UseDefBackground = true;
    colors->StringAttri.UseDefBackground = false;
    colors->StringAttri.Background = clYellow;
    colors->DefaultAttri.Background = clWhite;
    const TColor commentBefore = colors->CommentAttri.Background;
    // Created directly instead of through run, so the dialog is not modal and the test can work on
    // it step by step.
    std::unique_ptr<TfmEditorOptions> d(CreateForm<TfmEditorOptions>());
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    // These pages are only saved as pictures; nothing is compared. The colour page gets its
    // picture later, after the change of background.
    for (QWidget *page : {d->tsGeneral, d->tsDisplay, d->tsQuickCode}) {
        d->pcProps->setCurrentWidget(page);
        memofixtures::SaveShot(d->grab().toImage(), QStringLiteral("editor-options-%1.png").arg(page->objectName()));
    }
    d->pcProps->setCurrentWidget(d->tsColor);

    const QList<QCheckBox *> boxes{d->chBold, d->chItalic, d->chUnderline, d->chFor, d->chBack};
    for (int element = 0; element < TfmEditorOptions::ElementCount; ++element) {
        d->lbElement->setCurrentRow(element);
        // The default text and the selection offer no style and no use-default boxes, so the boxes
        // must be off for these two and on for every other element.
        const bool own = element != TfmEditorOptions::elDefault && element != TfmEditorOptions::elSelected;
        for (QCheckBox *box : boxes)
            EXPECT_EQ(box->isEnabled(), own) << element << box->objectName().toStdString();
        // The selection shows only for "Selected Text".
        EXPECT_EQ(d->smmSample->hasSelectedText(), element == TfmEditorOptions::elSelected) << element;
    }

    // A style box and a use-default box change the element being shown.
    d->lbElement->setCurrentRow(TfmEditorOptions::elKeyword);
    // The starting style is not assumed: the test reads it and turns it round, so it works
    // whichever way the keyword style is set.
    const bool bold = d->CurrentAttri()->Style.contains(fsBold);
    d->chBold->setChecked(!bold);
    EXPECT_EQ(d->Colors()->KeyAttri.Style.contains(fsBold), !bold);
    d->chFor->setChecked(true);
    // A ticked box means that the default colour is used, and the element's own colour then has
    // nothing to decide, so its picker is closed.
    EXPECT_TRUE(d->Colors()->KeyAttri.UseDefForeground);
    EXPECT_FALSE(d->pxForeColor->isEnabled());

    // A new default background: every element falling back on it follows, in the preview too.
    d->lbElement->setCurrentRow(TfmEditorOptions::elDefault);
    const TColor green = 0x00208020;
    d->pxBackColor->SetColor(green);
    EXPECT_EQ(d->Colors()->CommentAttri.Background, green);
    EXPECT_EQ(d->Colors()->StringAttri.Background, clYellow);
    // TempPars is what the sample is coloured by, so the change has to arrive there as well as in
    // the dialog's own colours.
    EXPECT_EQ(d->TempPars->Attribute(TSynAttributeKind::Comment).Background, green);
    EXPECT_EQ(d->TempPars->Attribute(TSynAttributeKind::String).Background, clYellow);
    // Lets pending repaints and updates run, so that the picture taken next shows the new colours.
    QApplication::processEvents();
    const QImage shot = d->smmSample->viewport()->grab().toImage();
    memofixtures::SaveShot(d->grab().toImage(), QStringLiteral("editor-options-color.png"));
    // The first line is empty: its right end shows the sample's window colour.
    EXPECT_EQ(shot.pixelColor(shot.width() - 5, 3), ColorToQColor(green));
    // Nothing outside the dialog changed.
    EXPECT_EQ(colors->CommentAttri.Background, commentBefore);
    // The dialog works on colours of its own. The live settings still hold white although the new
    // background is already on show in the sample.
    EXPECT_EQ(colors->DefaultAttri.Background, clWhite);
}

TEST_F(EditorOptions, CancelLeavesSettingsAndEditorsAlone)
{
    // Stands for an open window with an editor in it. The options are applied once, so that the
    // colours noted below are those of the present settings.
    std::unique_ptr<TBaseForm> window(CreateForm<TfmDialog>());
    auto *memo = new TMySQLMemo(window.get());
    memo->setObjectName(QStringLiteral("smmOpen"));
    ApplyEnvironmentOptions(window.get(), nullptr);
    const TSynAttribute comment = module->SQLPars->Attribute(TSynAttributeKind::Comment);
    const QColor paper = memo->Highlighter()->paper(0);
    const TColor background = scope.settings.GetEditorColors()->DefaultAttri.Background;
    // Saved before the dialog opens, so that the store holds a known background to compare with
    // after Cancel.
    scope.settings.Save();

    EXPECT_FALSE(run(
        [](TfmEditorOptions *d) {
            d->lbElement->setCurrentRow(TfmEditorOptions::elDefault);
            d->pxBackColor->SetColor(clRed);
            d->lbElement->setCurrentRow(TfmEditorOptions::elComment);
            // The use-default box is cleared first, so that the blue chosen next would really
            // count for comments if the dialog were accepted.
            d->chFor->setChecked(false);
            d->pxForeColor->SetColor(clBlue);
            d->chRightMarginVisible->setChecked(!d->chRightMarginVisible->isChecked());
        },
        false));
    EXPECT_EQ(module->SQLPars->Attribute(TSynAttributeKind::Comment), comment);
    EXPECT_EQ(memo->Highlighter()->paper(0), paper);
    // Memory and store are checked separately, since a change could slip into one without the
    // other.
    EXPECT_EQ(scope.settings.GetEditorColors()->DefaultAttri.Background, background);
    EXPECT_EQ(stored()->GetEditorColors()->DefaultAttri.Background, background);
}

TEST_F(EditorOptions, OkReachesOpenEditors)
{
    // Both start hidden, so what the editor shows afterwards must come from the dialog. A hidden
    // margin is reported as edge 0, which the check before the dialog confirms.
    scope.settings.SetVisibleRightMargin(false);
    scope.settings.SetVisibleGutter(false);
    std::unique_ptr<TBaseForm> window(CreateForm<TfmDialog>());
    auto *memo = new TMySQLMemo(window.get());
    memo->setObjectName(QStringLiteral("smmOpen"));
    ApplyEnvironmentOptions(window.get(), nullptr);
    EXPECT_EQ(memo->RightEdge(), 0);

    ASSERT_TRUE(run(
        [](TfmEditorOptions *d) {
            d->chRightMarginVisible->setChecked(true);
            d->edRightMargin->setValue(66);
            d->chGutterVisible->setChecked(true);
            d->edGutterWidth->setValue(41);
            d->cbEditFontSize->setCurrentText(QStringLiteral("17"));
            d->lbElement->setCurrentRow(TfmEditorOptions::elDefault);
            d->pxBackColor->SetColor(0x00102030);
            d->lbElement->setCurrentRow(TfmEditorOptions::elComment);
            // Comments use their own foreground only with this box cleared, so it comes before the
            // colour.
            d->chFor->setChecked(false);
            d->pxForeColor->SetColor(0x00405060);
        },
        true));
    // Nothing is applied by the test after the dialog closes: the open editor must already have
    // the new margin, gutter, font and colours.
    EXPECT_EQ(memo->RightEdge(), 66);
    EXPECT_EQ(memo->GutterWidth(), 41);
    EXPECT_EQ(memo->Highlighter()->BaseFont().pointSize(), 17);
    // In this highlighter, style 0 has the background chosen for the default element and style 1
    // the foreground chosen for comments. The module's shared SQL colours must have the new
    // foreground too.
    EXPECT_EQ(memo->Highlighter()->paper(0), ColorToQColor(0x00102030));
    EXPECT_EQ(memo->Highlighter()->color(1), ColorToQColor(0x00405060));
    EXPECT_EQ(module->SQLPars->Attribute(TSynAttributeKind::Comment).Foreground, TColor(0x00405060));
}

// A font size that is no positive whole number: OK is refused on the Display page and nothing is
// written, neither in memory nor in the store.
TEST_F(EditorOptions, BadFontSizeRefusedBeforeWriting)
{
    // Known values are saved first, so that both memory and store can be compared after the
    // refusal.
    scope.settings.SetTabStops(4);
    scope.settings.GetEditorFont()->Size = 10;
    scope.settings.Save();
    QString message;
    bool refused = false;
    const bool ok = run(
        [&](TfmEditorOptions *d) {
            // A valid change goes along with the bad size. If the dialog wrote its fields one by
            // one before checking the font, the 7 would turn up in the settings.
            d->edTabStops->setValue(7);
            d->cbEditFontSize->setCurrentText(QStringLiteral("1x"));
            // The first argument answers the message box that OK brings up, keeping its text and
            // closing it. The second presses OK and then waits until the dialog has turned to the
            // Display page.
            formfixtures::AnswerMessages({[&](QDialog *box) {
                                              if (auto *label = box->findChild<QLabel *>(QStringLiteral("Message")))
                                                  message = label->text();
                                              box->reject();
                                          }},
                                         [&] {
                                             d->frmOkCancel->buOK->click();
                                             return modaldriver::WaitUntil(
                                                 [&] { return d->pcProps->currentWidget() == d->tsDisplay; });
                                         });
            // Taken after OK was pressed and before run presses Cancel, so it tells whether the
            // refusal kept the dialog open. The false result of run comes from that Cancel.
            refused = d->isVisible();
        },
        false);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(refused);
    EXPECT_EQ(message, QStringLiteral("'1x' is not a valid font size."));
    EXPECT_EQ(scope.settings.GetTabStops(), 4);
    EXPECT_EQ(stored()->GetTabStops(), 4);
    EXPECT_EQ(scope.settings.GetEditorFont()->Size, 10);
}
