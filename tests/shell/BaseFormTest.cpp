// The base form: creation order, the localize command, visual schemes on every kind of control,
// modal runs and the child-window placement of a form.
#include "kit/SohoBtns.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "platform/classes/ControlLook.h"
#include "shell/BaseF.h"
#include "shell/DlgForm.h"
#include "tests/shell/FormFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace formfixtures;
using shellfixtures::SettingsScope;

namespace {

// A form with one control of every kind the schemes know.
class ControlsForm : public TBaseForm
{
public:
    // The bar manager comes first because the other controls are laid out in its client area. They
    // all exist once the constructor ends, so the creation sequence that CreateForm runs
    // afterwards finds them.
    ControlsForm()
    {
        setObjectName(QStringLiteral("fmControls"));
        bm = new TBarManager(this, QStringLiteral("bm"));
        QWidget *client = bm->ClientArea();
        auto *layout = new QVBoxLayout(client);
        // Hands the widget back so that making, naming and laying out fit one expression. The
        // static_cast around each call holds because the object passed in was just made with that
        // very type.
        auto add = [&](QWidget *w, const char *name) {
            w->setObjectName(QLatin1String(name));
            layout->addWidget(w);
            return w;
        };
        check = static_cast<QCheckBox *>(add(new QCheckBox(QStringLiteral("Check")), "chOption"));
        ownCheck = static_cast<QCheckBox *>(add(new QCheckBox(QStringLiteral("Own")), "chOwn"));
        // A controller name set before creation marks this box as having a look of its own; the
        // scheme test expects no button look to be written to it.
        ownCheck->setProperty("StyleController", QStringLiteral("myController"));
        edit = static_cast<QLineEdit *>(add(new QLineEdit, "edName"));
        combo = static_cast<QComboBox *>(add(new QComboBox, "cbKind"));
        combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
        spin = static_cast<QSpinBox *>(add(new QSpinBox, "seCount"));
        tree = static_cast<QTreeWidget *>(add(new QTreeWidget, "tlObjects"));
        tabs = static_cast<QTabWidget *>(add(new QTabWidget, "pcPages"));
        tabs->addTab(new QWidget, QStringLiteral("First"));
        tabs->addTab(new QWidget, QStringLiteral("Second"));
        ownTabs = static_cast<QTabWidget *>(add(new QTabWidget, "pcOwnLook"));
        // Tag 1 takes this tab control out of the scheme. pcPages, which has no tag, gets a tabs
        // look in both schemes and document mode in the flat one.
        ownTabs->setProperty("Tag", 1);
        ownTabs->addTab(new QWidget, QStringLiteral("Kept"));
        button = static_cast<QPushButton *>(add(new QPushButton(QStringLiteral("OK")), "buOK"));
        kitButton = static_cast<TsohoBitBtn *>(add(new TsohoBitBtn, "buKit"));
        scroll = static_cast<QScrollArea *>(add(new QScrollArea, "sbBox"));
        TBar *bar = bm->AddBar(QStringLiteral("ToolBar"), QStringLiteral("Tools"), bm->AddDockControl(QStringLiteral("dcTop"), dsTop));
        bar->ItemLinks().Add(bm->AddButton(QStringLiteral("bbOne"), QStringLiteral("One")));
    }
    TBarManager *bm;
    QCheckBox *check, *ownCheck;
    QLineEdit *edit;
    QComboBox *combo;
    QSpinBox *spin;
    QTreeWidget *tree;
    QTabWidget *tabs, *ownTabs;
    QPushButton *button;
    TsohoBitBtn *kitButton;
    QScrollArea *scroll;
};

// Records the steps of its creation and what had happened by then.
class RecordingForm : public TBaseForm
{
public:
    // The check box has to exist before the creation sequence runs, because record() reads its
    // controller property at every step.
    RecordingForm()
    {
        setObjectName(QStringLiteral("fmRecording"));
        box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("chBox"));
    }
    // The base runs first, so the entry shows the state this step leaves behind.
    void InitHelpContext() override
    {
        TBaseForm::InitHelpContext();
        record("InitHelpContext");
    }
    // The base is not called here, so scheme=1 in this entry must have been brought about by
    // something that ran earlier.
    void ApplyEnvironmentStyle() override { record("ApplyEnvironmentStyle"); }
    void ApplyFonts() override
    {
        TBaseForm::ApplyFonts();
        record("ApplyFonts");
    }
    // Truth values are written as 0 or 1: with the controller set and the font not yet applied,
    // the entry ends in "scheme=1 fonts=0".
    void record(const char *step)
    {
        // The scheme shows as the check box's controller, the fonts as the form's family.
        steps << QStringLiteral("%1 scheme=%2 fonts=%3")
                     .arg(QLatin1String(step))
                     .arg(box->property("StyleController").isValid())
                     .arg(font().family() == QStringLiteral("FontOfTheTest"));
    }
    QCheckBox *box;
    QStringList steps;
};

// Settings with the built-in schemes and a font family that no default would give by chance. The
// scope member is built before the constructor body runs, so the body can already use it.
struct SchemeScope {
    SchemeScope()
    {
        scope.settings.Preferences.Visual.InsertBuiltInSchemes();
        scope.settings.SetSysFontName(QStringLiteral("FontOfTheTest"));
    }
    // The index alone only changes the preference. The second call hands the active scheme to the
    // style controllers, which is how it reaches the controls.
    void use(int index)
    {
        scope.settings.Preferences.Visual.ActiveScheme = index;
        ApplySchemeToStyleControllers(nullptr, scope.settings.GetActiveScheme());
    }
    SettingsScope scope;
};

// The scheme has no entry of its own. Its place shows in the flags: the controller is missing
// after the help context and present when the environment style is reached, so it is applied
// between these two.
TEST(BaseForm, CreationRunsHelpContextSchemeStyleAndFontsInThisOrder)
{
    SchemeScope schemes;
    schemes.use(0);
    std::unique_ptr<RecordingForm> form(CreateForm<RecordingForm>());
    EXPECT_EQ(form->steps, (QStringList{QStringLiteral("InitHelpContext scheme=0 fonts=0"),
                                        QStringLiteral("ApplyEnvironmentStyle scheme=1 fonts=0"),
                                        QStringLiteral("ApplyFonts scheme=1 fonts=1")}));
    EXPECT_EQ(HelpContextOf(form.get()), 670);
    form->Create();
    EXPECT_EQ(form->steps.size(), 3) << "the sequence runs once";

    // A form shown without CreateForm runs it on showing.
    RecordingForm late;
    // This form comes straight from its constructor and has recorded nothing yet, so all three
    // entries are due to showing it.
    late.show();
    EXPECT_EQ(late.steps.size(), 3);
}

// Language -1 stands for none and 0 for the first one. The event loop runs after each change
// before the state is read, which leaves room for a state that is refreshed there and not in the
// setter.
TEST(BaseForm, LocalizeCommandNeedsAnActiveLanguage)
{
    SettingsScope scope;
    scope.settings.SetActiveLanguage(-1);
    std::unique_ptr<TBaseForm> form(CreateForm<TBaseForm>());
    form->show();
    RunEventLoop(30);
    EXPECT_FALSE(form->aLocalize()->isEnabled()) << "no language: Ctrl+Shift+L does nothing";
    // The shortcut stays assigned while the command is disabled, so it is the disabled state that
    // stops the key, not a missing key sequence.
    EXPECT_EQ(form->aLocalize()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    scope.settings.SetActiveLanguage(0);
    RunEventLoop(30);
    EXPECT_TRUE(form->aLocalize()->isEnabled());
}

TEST(BaseForm, BuiltInSchemesShowOnEveryKindOfControl)
{
    using namespace ControlLook;
    SchemeScope schemes;
    // The looks one scheme must give. Both tables below fill it by position, so a field added or
    // moved here has to be added or moved in both of them too.
    struct Expected {
        Frame editFrame;
        Button editButton;
        Button checkBox;
        QFrame::Shape treeShape;
        QFrame::Shadow treeShadow;
        bool noFocusRect;
        Tabs tabs;
        bool tabsDocumentMode;
        Button pushButton;
        bool kitFlat;
        Button scrollBars;
        TBarManagerStyle bars;
        Panel barPanel;
    };
    const Expected flat{Frame::Flat, Button::HotFlat, Button::Flat, QFrame::Box, QFrame::Plain, false, Tabs::Flat, true,
                        Button::UltraFlat, true, Button::Flat, TBarManagerStyle::Flat, Panel::Flat};
    const Expected classic{Frame::Sunken, Button::Raised, Button::Raised, QFrame::StyledPanel, QFrame::Sunken, true,
                           Tabs::Tabs, false, Button::Raised, false, Button::Default, TBarManagerStyle::Standard,
                           Panel::Raised};
    // Scheme 0 runs a second time after 1 to show that the classic look leaves nothing behind.
    // Every pass makes a new form, so leftovers could only sit in what the forms share, such as
    // the style controllers.
    for (int scheme : {0, 1, 0}) {
        SCOPED_TRACE(scheme == 0 ? "flat scheme" : "classic scheme");
        const Expected &e = scheme == 0 ? flat : classic;
        // Applied before the form exists, so the looks come from the creation sequence. A change
        // that reaches a finished form is the matter of the next test.
        schemes.use(scheme);
        std::unique_ptr<ControlsForm> form(CreateForm<ControlsForm>());
        // The three editors follow the same controller, escGlobal, so one set of expectations
        // serves them all, and the object name in the message tells which one failed.
        for (QWidget *editor : std::initializer_list<QWidget *>{form->edit, form->combo, form->spin}) {
            EXPECT_EQ(FrameOf(editor), e.editFrame) << editor->objectName().toStdString();
            EXPECT_EQ(ButtonOf(editor), e.editButton) << editor->objectName().toStdString();
            EXPECT_EQ(editor->property("StyleController").toString(), QStringLiteral("escGlobal"));
            EXPECT_EQ(editor->style(), ControlLook::Style());
        }
        // Flat and sunken are both frames, so this holds in either scheme; only a borderless
        // scheme turns the flag off.
        EXPECT_TRUE(form->edit->hasFrame());
        EXPECT_EQ(HotTrackOf(form->edit), scheme == 0) << "hot-flat buttons track the mouse";
        EXPECT_EQ(ButtonOf(form->check), e.checkBox);
        EXPECT_EQ(FrameOf(form->check), Frame::None);
        // Asks whether the property was set at all instead of comparing looks, because a default
        // look could not be told from one the scheme had written.
        EXPECT_FALSE(form->ownCheck->property(ButtonProperty).isValid()) << "a check box with its own controller";
        EXPECT_EQ(form->tree->frameShape(), e.treeShape);
        EXPECT_EQ(form->tree->frameShadow(), e.treeShadow);
        EXPECT_EQ(NoFocusRectOf(form->tree), e.noFocusRect);
        EXPECT_EQ(TabsOf(form->tabs->tabBar()), e.tabs);
        EXPECT_EQ(form->tabs->documentMode(), e.tabsDocumentMode);
        EXPECT_FALSE(form->ownTabs->tabBar()->property(TabsProperty).isValid()) << "Tag 1 keeps its own look";
        EXPECT_FALSE(form->ownTabs->documentMode());
        EXPECT_EQ(ButtonOf(form->button), e.pushButton);
        EXPECT_EQ(form->kitButton->Flat(), e.kitFlat);
        EXPECT_EQ(ButtonOf(form->scroll->verticalScrollBar()), e.scrollBars);
        EXPECT_EQ(form->bm->Style(), e.bars);
        EXPECT_EQ(PanelOf(form->bm->BarByName(QStringLiteral("ToolBar"))->ToolBar()), e.barPanel);
        EXPECT_TRUE(form->bm->UseF10());
        // Both draw (no style falls over a look it is given).
        form->resize(400, 600);
        form->show();
        // Grabbing renders the form with its children into a pixmap, so the paint code runs with
        // the looks checked above. What it draws is not compared.
        EXPECT_FALSE(form->grab().isNull());
    }
}

// The form is made under the flat scheme and kept. The new look can only arrive by travelling from
// the style controllers to controls that already exist.
TEST(BaseForm, StyleControllerChangesReachTheControlsThatFollowThem)
{
    SchemeScope schemes;
    schemes.use(0);
    std::unique_ptr<ControlsForm> form(CreateForm<ControlsForm>());
    EXPECT_EQ(ControlLook::FrameOf(form->edit), ControlLook::Frame::Flat);
    TVisualScheme *custom = schemes.scope.settings.Preferences.Visual.Schemes.Add();
    custom->EditCtrlOptions.BorderStyle = SchemeTypes::xbsNone;
    custom->EditCtrlOptions.Edges = TEditEdges{SchemeTypes::edgBottom};
    // The custom scheme goes straight to the controllers while ActiveScheme stays 0, so the
    // controls follow the controllers and not the index in the preferences.
    ApplySchemeToStyleControllers(nullptr, custom);
    EXPECT_EQ(ControlLook::FrameOf(form->edit), ControlLook::Frame::None);
    // The look and the line edit's own frame flag must agree: no border in the scheme also turns
    // off the frame Qt would draw.
    EXPECT_FALSE(form->edit->hasFrame());
    EXPECT_EQ(ControlLook::EdgesOf(form->combo), ControlLook::EdgeBottom);
}

// A dialog with OK (default), Cancel (Escape) and a close question.
class AskingDialog : public TfmDialog
{
public:
    // Two settings work together for the keys: the default and cancel roles decide which button
    // Enter and Escape press, and the button's result decides what ShowModal then returns.
    AskingDialog()
    {
        auto *layout = new QHBoxLayout(this);
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("buOK"));
        cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("buCancel"));
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        SetDefaultButton(ok);
        SetCancelButton(cancel);
        SetButtonResult(ok, mrOk);
        SetButtonResult(cancel, mrCancel);
    }
    // Answers with allowClose as it stands at the moment of asking, so a test can refuse a close
    // and allow the next one within the same modal run.
    void FormCloseQuery(bool &CanClose) override
    {
        ++asked;
        CanClose = allowClose;
    }
    QPushButton *ok, *cancel;
    QLineEdit *edit;
    bool allowClose = true;
    int asked = 0;
};

TEST(BaseForm, ModalRunEndsWithTheResultOfItsButtons)
{
    SettingsScope scope;
    std::unique_ptr<AskingDialog> dialog(CreateForm<AskingDialog>());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("fmDialog"));
    EXPECT_EQ(dialog->size(), QSize(536, 348));

    // ShowModal does not return before the dialog ends, so the key press is queued beforehand and
    // delivered by the modal event loop. Capturing by reference is fine, as the locals outlive the
    // run.
    QTimer::singleShot(0, [&] { QTest::keyClick(dialog->edit, Qt::Key_Return); });
    EXPECT_EQ(dialog->ShowModal(), mrOk) << "Enter presses the default button";

    // The same dialog runs again, so this also shows that mrOk from the first run is not carried
    // over.
    QTimer::singleShot(0, [&] { QTest::keyClick(dialog->edit, Qt::Key_Escape); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel) << "Escape presses the cancel button";

    QTimer::singleShot(0, [&] { dialog->close(); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel) << "the close box";

    // A refused close keeps the run going; the button's result does not end it later.
    dialog->allowClose = false;
    // The runs above may have asked as well. Only this run is to count: once for OK, which is
    // refused, and once for Cancel, which is allowed.
    dialog->asked = 0;
    QTimer::singleShot(0, [&] {
        dialog->ok->click();
        // Started inside the run, so the checks come 20 ms after the refused click, with the
        // dialog still in its modal loop.
        QTimer::singleShot(20, [&] {
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->ModalResult(), int(mrNone));
            dialog->allowClose = true;
            dialog->cancel->click();
        });
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_EQ(dialog->asked, 2);
}

TEST(BaseForm, ChildWindowStartsAtOneOne)
{
    SettingsScope scope;
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    std::unique_ptr<TBaseForm> form(CreateForm<TBaseForm>());
    // Set to something other than poDefault first, so that the value found below must come from
    // MakeMDIChild.
    form->SetPosition(poDesigned);
    form->resize(300, 200);
    form->MakeMDIChild(&area);
    EXPECT_TRUE(form->IsMDIChild());
    EXPECT_EQ(form->Position(), poDefault);
    EXPECT_EQ(form->Bounds().topLeft(), QPoint(1, 1));
    // The bounds of a child window are those of its frame: 20, 30, 200, 100 must come out as the
    // sub-window's geometry unchanged.
    form->SetBounds(20, 30, 200, 100);
    EXPECT_EQ(form->MDISubWindow()->geometry(), QRect(20, 30, 200, 100));
    form->MakeTopLevel();
    EXPECT_FALSE(form->IsMDIChild());
    EXPECT_TRUE(form->isWindow());
}

// Records in its own destructor whether it still sees a child-window frame.
class FrameWatchingForm : public TBaseForm
{
public:
    // This body runs before the base destructor, so the base's methods can still be called. The
    // answer leaves through a pointer because the form is gone when the test looks; the target
    // must outlive the form, and null means nobody asks.
    ~FrameWatchingForm() override
    {
        if (sawFrame)
            *sawFrame = IsMDIChild() || MDISubWindow() != nullptr;
    }
    bool *sawFrame = nullptr;
};

TEST(BaseForm, AFrameDeletedFirstIsGoneForTheFormItDeletes)
{
    SettingsScope scope;
    QMdiArea area;
    area.show();
    // Starts with the failing value, so the test passes only if the destructor really ran and
    // wrote false.
    bool sawFrame = true;
    // A plain pointer, because the frame is going to delete the form; a unique_ptr would delete it
    // a second time.
    auto *form = CreateForm<FrameWatchingForm>();
    form->sawFrame = &sawFrame;
    form->MakeMDIChild(&area);
    ASSERT_TRUE(form->IsMDIChild());
    const QPointer<TBaseForm> alive(form);
    // The frame's destructor deletes the form among its children.
    delete form->MDISubWindow();
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(sawFrame);
}

// Qt deletes child widgets while the form's destructor is unwinding, when the TBaseForm part is
// already gone. A handler called then would work on a half-destroyed object.
TEST(BaseForm, ControlsDeletedWithTheFormReachNoHandlerOfIt)
{
    SettingsScope scope;
    int calls = 0;
    auto *form = CreateForm<TBaseForm>();
    auto *tabs = new QTabWidget(form);
    tabs->addTab(new QWidget, QStringLiteral("One"));
    tabs->addTab(new QWidget, QStringLiteral("Two"));
    QObject::connect(tabs, &QTabWidget::currentChanged, form, [&] { ++calls; });
    // Every QObject sends destroyed when it goes, so this handler would surely count if its
    // connection were still in place when the tab control is deleted with the form.
    QObject::connect(tabs, &QObject::destroyed, form, [&] { ++calls; });
    QObject::connect(qApp, &QApplication::focusChanged, form, [&] { ++calls; });
    delete form;
    EXPECT_EQ(calls, 0);
}

} // namespace
