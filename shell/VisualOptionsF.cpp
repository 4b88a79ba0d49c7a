/*
 * Lets the user pick, edit, save and delete visual schemes, with a live preview on sample
 * controls. Choosing a scheme in the combo copies it into the option controls; changing a control
 * copies all of them into a private sample scheme and blanks the combo, since the values then
 * belong to no named scheme. Deleting only marks a scheme in m_deleted. The caller must pass the
 * modal result to CloseDialog, which on OK stores the controls, restyles the existing forms,
 * removes the marked schemes and saves the settings, and on Cancel forgets the marks.
 */
#include "shell/VisualOptionsF.h"

#include "kit/SohoBtns.h"
#include "kit/SohoInputQuery.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "platform/classes/Ownership.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OkCancelFr.h"
#include "shell/OptClasses.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kHelpContext = 770;
// The names of the samples' own style controllers.
const QString kSampleEdits = QStringLiteral("escSample");
const QString kSampleChecks = QStringLiteral("cscSample");

template <class W>
W *named(W *Widget, const QString &Name)
{
    Widget->setObjectName(Name);
    return Widget;
}

// The order of Items matters: apart from the button-kind list, showChoice and takeChoice treat the
// position as the stored enum value, so entries cannot be reordered without changing what a scheme
// means.
QComboBox *choices(QWidget *Parent, const QString &Name, const QStringList &Items)
{
    auto *combo = named(new QComboBox(Parent), Name);
    combo->addItems(Items);
    return combo;
}

// A choice list shows Value when it is one of its entries, and no entry otherwise.
void showChoice(QComboBox *Combo, int Value)
{
    // A scheme may hold a value the list has no entry for: with three bar styles, positions 0 to
    // 2, a stored 3 gives -1 and a blank list rather than a wrong entry.
    Combo->setCurrentIndex(Value >= 0 && Value < Combo->count() ? Value : -1);
}

// Stores the chosen position into Field; no valid choice leaves it.
template <class E>
void takeChoice(const QComboBox *Combo, E &Field)
{
    // Counterpart of showChoice: a value the list could not show, such as 3 in a list of three,
    // survives a load and a store instead of turning into entry 0.
    const int index = Combo->currentIndex();
    if (index >= 0 && index < Combo->count())
        Field = E(index);
}

// The button-kind list's entries in order and the kinds they stand for.
constexpr SchemeTypes::TButtonKind kButtonKinds[] = {SchemeTypes::TButtonKind::lfStandard,
                                                     SchemeTypes::TButtonKind::lfFlat,
                                                     SchemeTypes::TButtonKind::lfUltraFlat};

} // namespace

TfmVisualOptions::TfmVisualOptions(QWidget *Owner) : TfmDialog(Owner)
{
    setObjectName(QStringLiteral("fmVisualOptions"));
    setWindowTitle(QStringLiteral("Visual Options"));
    resize(720, 470);
    // The scratch scheme lives in the dialog's own collection, so previewing edits leaves the
    // schemes in the application settings untouched.
    m_sample = m_sampleSchemes.Add();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *top = new QHBoxLayout;
    cbScheme = named(new QComboBox(this), QStringLiteral("cbScheme"));
    cbScheme->setMinimumWidth(220);
    laScheme = named(new QLabel(QStringLiteral("Scheme Name"), this), QStringLiteral("laScheme"));
    laScheme->setBuddy(cbScheme);
    buSave = named(new QPushButton(this), QStringLiteral("buSave"));
    buDelete = named(new QPushButton(this), QStringLiteral("buDelete"));
    top->addWidget(laScheme);
    top->addWidget(cbScheme, 1);
    top->addWidget(buSave);
    top->addWidget(buDelete);
    layout->addLayout(top);

    alMain = new TActionList(this, QStringLiteral("alMain"));
    aSave = alMain->AddAction(QStringLiteral("aSave"), QStringLiteral("Save As..."));
    aDelete = alMain->AddAction(QStringLiteral("aDelete"), QStringLiteral("Delete"));
    aSave->OnExecute = [this](TAction *) { aSaveExecute(); };
    aDelete->OnExecute = [this](TAction *) { aDeleteExecute(); };
    // Each button mirrors its action: a click runs the action, and a change of the action updates
    // the button, so updateActions needs to set only the actions. The init captures copy the
    // bindings, which end with each pass of the loop.
    for (auto [button, action] : {std::pair{buSave, aSave}, {buDelete, aDelete}}) {
        button->setAutoDefault(false);
        button->setText(action->text());
        connect(button, &QPushButton::clicked, action, [action = action] { action->Execute(); });
        connect(action, &QAction::changed, button, [button = button, action = action] {
            button->setEnabled(action->isEnabled());
            button->setText(action->text());
        });
    }

    auto *body = new QHBoxLayout;
    pcOptions = named(new QTabWidget(this), QStringLiteral("pcOptions"));
    body->addWidget(pcOptions, 1);
    paSamples = named(new QGroupBox(QStringLiteral("Sample"), this), QStringLiteral("paSamples"));
    // The samples are a frame of their own: the dialog's scheme reaches them only as chosen here.
    SetOwnerKind(paSamples, TOwnerKind::Frame);
    body->addWidget(paSamples, 1);
    layout->addLayout(body, 1);
    frmOkCancel = named(new TOkCancelFrame(this), QStringLiteral("frmOkCancel"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(frmOkCancel);
    layout->addLayout(bottom);

    buildOptionPages();
    buildSamples();
    // Fires only when the position changes, and not while a QSignalBlocker is in force; code that
    // needs a load in those cases calls cbSchemeChange directly.
    connect(cbScheme, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cbSchemeChange(); }); });
}

TfmVisualOptions::~TfmVisualOptions() = default;

void TfmVisualOptions::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

// Creates one tab per option group. Each option control reports to OptionChanged, so a new option
// needs its control here and a matching line in both LoadSchemeToControls and
// StoreControlsToScheme.
void TfmVisualOptions::buildOptionPages()
{
    const auto page = [this](const QString &Name, const QString &Caption) {
        auto *w = named(new QWidget, Name);
        auto *form = new QFormLayout(w);
        pcOptions->addTab(w, Caption);
        return std::pair{w, form};
    };
    const auto check = [this](QWidget *Parent, const QString &Name, const QString &Caption) {
        auto *box = named(new QCheckBox(Caption, Parent), Name);
        connect(box, &QCheckBox::toggled, this, [this] { OptionChanged(); });
        return box;
    };
    const auto list = [this](QWidget *Parent, const QString &Name, const QStringList &Items) {
        // The entries go in before the signal is connected: the first entry added to an empty
        // combo box becomes current, and that change would call OptionChanged while the sample
        // controls do not exist yet.
        QComboBox *combo = choices(Parent, Name, Items);
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { OptionChanged(); });
        return combo;
    };
    const auto label = [](QWidget *Parent, const QString &Name, const QString &Caption, QWidget *Buddy) {
        auto *l = named(new QLabel(Caption, Parent), Name);
        l->setBuddy(Buddy);
        return l;
    };

    auto [bars, barsForm] = page(QStringLiteral("tsBars"), QStringLiteral("Bars and Menus"));
    cbBarStyle = list(bars, QStringLiteral("cbBarStyle"), {QStringLiteral("Standard"), QStringLiteral("Enhanced"), QStringLiteral("Flat")});
    cbMenuAnimation = list(bars, QStringLiteral("cbMenuAnimation"),
                           {QStringLiteral("None"), QStringLiteral("Random"), QStringLiteral("Unfold"), QStringLiteral("Slide")});
    barsForm->addRow(label(bars, QStringLiteral("laBarStyle"), QStringLiteral("Bar Style"), cbBarStyle), cbBarStyle);
    barsForm->addRow(label(bars, QStringLiteral("laMenuAnimation"), QStringLiteral("Menu Animation"), cbMenuAnimation),
                     cbMenuAnimation);
    chUseF10 = check(bars, QStringLiteral("chUseF10"), QStringLiteral("Use F10 for menu"));
    chSunkenBorder = check(bars, QStringLiteral("chSunkenBorder"), QStringLiteral("Sunken border"));
    chShowFullMenus = check(bars, QStringLiteral("chShowFullMenus"), QStringLiteral("Show full menus after delay"));
    chFlatCloseButton = check(bars, QStringLiteral("chFlatCloseButton"), QStringLiteral("Flat close buttons"));
    for (QCheckBox *c : {chUseF10, chSunkenBorder, chShowFullMenus, chFlatCloseButton})
        barsForm->addRow(c);

    auto [trees, treesForm] = page(QStringLiteral("tsTrees"), QStringLiteral("Trees and Lists"));
    cbLookAndFeel = list(trees, QStringLiteral("cbLookAndFeel"), {QStringLiteral("Standard"), QStringLiteral("Flat"), QStringLiteral("Ultraflat")});
    cbTreeBorderStyle = list(trees, QStringLiteral("cbTreeBorderStyle"), {QStringLiteral("None"), QStringLiteral("Single")});
    treesForm->addRow(label(trees, QStringLiteral("laLookAndFeel"), QStringLiteral("Look And Feel"), cbLookAndFeel), cbLookAndFeel);
    treesForm->addRow(label(trees, QStringLiteral("laTreeBorderStyle"), QStringLiteral("Border Style"), cbTreeBorderStyle),
                      cbTreeBorderStyle);
    chHideSelection = check(trees, QStringLiteral("chHideSelection"), QStringLiteral("Hide selection"));
    chHideFocusRect = check(trees, QStringLiteral("chHideFocusRect"), QStringLiteral("Hide focus rectangle"));
    treesForm->addRow(chHideSelection);
    treesForm->addRow(chHideFocusRect);

    // The edit and check-box pages have the same controls and differ in the option set behind
    // them. Prefix builds the object names: "Edit" gives tsEdit, cbEditBorderStyle and chEditLeft.
    // The controls land in Page, so that loading and storing can loop over the two pages.
    const auto editPage = [&](TEditPage &Page, const QString &Prefix, const QString &Caption) {
        auto [w, form] = page(QStringLiteral("ts") + Prefix, Caption);
        Page.cbBorderStyle = list(w, QStringLiteral("cb%1BorderStyle").arg(Prefix),
                                  {QStringLiteral("None"), QStringLiteral("Single"), QStringLiteral("Thick"),
                                   QStringLiteral("Flat"), QStringLiteral("3D")});
        Page.cbButtonStyle = list(w, QStringLiteral("cb%1ButtonStyle").arg(Prefix),
                                  {QStringLiteral("Default"), QStringLiteral("3D"), QStringLiteral("Flat"),
                                   QStringLiteral("Simple"), QStringLiteral("HotFlat")});
        Page.cbButtonTransparence = list(w, QStringLiteral("cb%1ButtonTransparence").arg(Prefix),
                                         {QStringLiteral("None"), QStringLiteral("Inactive"), QStringLiteral("Always"),
                                          QStringLiteral("Hide Inactive")});
        form->addRow(label(w, QStringLiteral("la%1BorderStyle").arg(Prefix), QStringLiteral("Border Style"), Page.cbBorderStyle),
                     Page.cbBorderStyle);
        form->addRow(label(w, QStringLiteral("la%1ButtonStyle").arg(Prefix), QStringLiteral("Button Style"), Page.cbButtonStyle),
                     Page.cbButtonStyle);
        form->addRow(label(w, QStringLiteral("la%1ButtonTransparence").arg(Prefix), QStringLiteral("Button Transparence"),
                           Page.cbButtonTransparence),
                     Page.cbButtonTransparence);
        auto *edges = named(new QGroupBox(QStringLiteral(" Edges "), w), QStringLiteral("gb%1Edges").arg(Prefix));
        auto *el = new QHBoxLayout(edges);
        Page.chLeft = check(edges, QStringLiteral("ch%1Left").arg(Prefix), QStringLiteral("Left"));
        Page.chTop = check(edges, QStringLiteral("ch%1Top").arg(Prefix), QStringLiteral("Top"));
        Page.chRight = check(edges, QStringLiteral("ch%1Right").arg(Prefix), QStringLiteral("Right"));
        Page.chBottom = check(edges, QStringLiteral("ch%1Bottom").arg(Prefix), QStringLiteral("Bottom"));
        for (QCheckBox *c : {Page.chLeft, Page.chTop, Page.chRight, Page.chBottom})
            el->addWidget(c);
        form->addRow(edges);
        Page.chHotTrack = check(w, QStringLiteral("ch%1HotTrack").arg(Prefix), QStringLiteral("Hot track"));
        Page.chShadow = check(w, QStringLiteral("ch%1Shadow").arg(Prefix), QStringLiteral("Shadow"));
        form->addRow(Page.chHotTrack);
        form->addRow(Page.chShadow);
    };
    editPage(EditPage, QStringLiteral("Edit"), QStringLiteral("Edit Controls"));
    editPage(CheckPage, QStringLiteral("Check"), QStringLiteral("Check Boxes"));

    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    auto [tabs, tabsForm] = page(QStringLiteral("tsTabs"), QStringLiteral("Page Controls && Buttons"));
    cbTabStyle = list(tabs, QStringLiteral("cbTabStyle"),
                      {QStringLiteral("Tabs"), QStringLiteral("Buttons"), QStringLiteral("Flat buttons"), QStringLiteral("Flat")});
    tabsForm->addRow(label(tabs, QStringLiteral("laTabStyle"), QStringLiteral("Tab Style"), cbTabStyle), cbTabStyle);
    chMultiline = check(tabs, QStringLiteral("chMultiline"), QStringLiteral("Multiline pages"));
    chTabHotTrack = check(tabs, QStringLiteral("chTabHotTrack"), QStringLiteral("Hot track"));
    tabsForm->addRow(chMultiline);
    tabsForm->addRow(chTabHotTrack);
    // These entries must keep the order of kButtonKinds, which translates between positions and
    // kinds in both directions.
    cbButtonKind = list(tabs, QStringLiteral("cbButtonKind"), {QStringLiteral("Standard"), QStringLiteral("Flat"), QStringLiteral("Ultraflat")});
    tabsForm->addRow(label(tabs, QStringLiteral("laButtonKind"), QStringLiteral("Button Kind"), cbButtonKind), cbButtonKind);
    pcOptions->setCurrentIndex(0);
}

// Builds a small mock window inside paSamples, with bars, edits, boxes, trees and buttons. None of
// these controls reports to OptionChanged; they only display what updateSamples applies.
void TfmVisualOptions::buildSamples()
{
    auto *outer = new QVBoxLayout(paSamples);
    outer->setContentsMargins(4, 4, 4, 4);
    auto *barsHost = named(new QWidget(paSamples), QStringLiteral("paSampleBars"));
    outer->addWidget(barsHost, 1);
    // The manager works on barsHost rather than on the dialog, so the sample bars dock inside the
    // preview.
    bmSample = new TBarManager(barsHost, QStringLiteral("bmSample"));
    TDockControl *menuDock = bmSample->AddDockControl(QStringLiteral("dcSampleMenu"), dsTop, false);
    TDockControl *topDock = bmSample->AddDockControl(QStringLiteral("dcSampleTop"), dsTop);
    TBar *menu = bmSample->AddBar(QStringLiteral("SampleMainMenu"), QStringLiteral("Sample Main Menu"), menuDock,
                                  {.Kind = TBarKind::MainMenu, .AllowClose = false, .WholeRow = true});
    auto *file = bmSample->AddItem<TBarSubItem>(QStringLiteral("siSampleFile"));
    file->SetCaption(QStringLiteral("File"));
    file->ItemLinks().Add(bmSample->AddButton(QStringLiteral("bbSampleExit"), QStringLiteral("Exit")));
    auto *help = bmSample->AddItem<TBarSubItem>(QStringLiteral("siSampleHelp"));
    help->SetCaption(QStringLiteral("Help"));
    help->ItemLinks().Add(bmSample->AddButton(QStringLiteral("bbSampleContent"), QStringLiteral("Content")));
    menu->ItemLinks().Add(file);
    menu->ItemLinks().Add(help);
    TBar *toolbar = bmSample->AddBar(QStringLiteral("SampleToolbar"), QStringLiteral("Sample Toolbar"), topDock);
    toolbar->ItemLinks().Add(bmSample->AddButton(QStringLiteral("bbSampleLoad"), QStringLiteral("Load...")));
    toolbar->ItemLinks().Add(bmSample->AddButton(QStringLiteral("bbSampleSave"), QStringLiteral("Save...")));

    QWidget *client = bmSample->ClientArea();
    auto *cl = new QVBoxLayout(client);
    cl->setContentsMargins(4, 4, 4, 4);
    auto *comboRow = new QHBoxLayout;
    cbSample = named(new QComboBox(client), QStringLiteral("cbSample"));
    cbSample->addItem(QStringLiteral("Sample combo box"));
    auto *container = named(new QLabel(QStringLiteral("Sample Control"), client), QStringLiteral("paSampleControl"));
    container->setFrameShape(QFrame::StyledPanel);
    comboRow->addWidget(cbSample, 1);
    comboRow->addWidget(container, 1);
    cl->addLayout(comboRow);

    pcSample = named(new QTabWidget(client), QStringLiteral("pcSample"));
    auto *edits = named(new QWidget, QStringLiteral("tsSampleEdits"));
    auto *ef = new QFormLayout(edits);
    edSample = named(new QLineEdit(QStringLiteral("Sample Edit"), edits), QStringLiteral("edSample"));
    edSampleButton = named(new QLineEdit(QStringLiteral("Sample Button Edit"), edits), QStringLiteral("edSampleButton"));
    edSampleButton->addAction(style()->standardIcon(QStyle::SP_FileDialogStart), QLineEdit::TrailingPosition);
    seSample = named(new QSpinBox(edits), QStringLiteral("seSample"));
    cbSamplePick = named(new QComboBox(edits), QStringLiteral("cbSamplePick"));
    cbSamplePick->setEditable(true);
    cbSamplePick->addItems({QStringLiteral("Item 1"), QStringLiteral("Item 2"), QStringLiteral("Item 3")});
    cbSamplePick->setEditText(QStringLiteral("Sample Pick Edit"));
    for (QWidget *w : std::initializer_list<QWidget *>{edSample, edSampleButton, seSample, cbSamplePick})
        ef->addRow(w);
    pcSample->addTab(edits, QStringLiteral("Edit controls"));
    auto *checks = named(new QWidget, QStringLiteral("tsSampleChecks"));
    auto *cv = new QVBoxLayout(checks);
    chSample1 = named(new QCheckBox(QStringLiteral("Sample box 1"), checks), QStringLiteral("chSample1"));
    chSample2 = named(new QCheckBox(QStringLiteral("Sample box 2"), checks), QStringLiteral("chSample2"));
    chSample3 = named(new QCheckBox(QStringLiteral("Sample box 3"), checks), QStringLiteral("chSample3"));
    chSample4 = named(new QCheckBox(QStringLiteral("Sample box 4"), checks), QStringLiteral("chSample4"));
    chSample2->setChecked(true);
    for (QCheckBox *c : {chSample1, chSample2, chSample3, chSample4})
        cv->addWidget(c);
    pcSample->addTab(checks, QStringLiteral("Check boxes"));
    cl->addWidget(pcSample);

    auto *trees = new QHBoxLayout;
    tlSampleList = named(new QTreeWidget(client), QStringLiteral("tlSampleList"));
    tlSampleList->setHeaderLabels({QStringLiteral("Sample column")});
    tlSampleList->setRootIsDecorated(false);
    tlSampleTree = named(new QTreeWidget(client), QStringLiteral("tlSampleTree"));
    tlSampleTree->setHeaderLabels({QStringLiteral("Sample column")});
    for (int i = 1; i <= 3; ++i) {
        new QTreeWidgetItem(tlSampleList, {QStringLiteral("Row %1").arg(i)});
        auto *node = new QTreeWidgetItem(tlSampleTree, {QStringLiteral("Node %1").arg(i)});
        new QTreeWidgetItem(node, {QStringLiteral("Child %1").arg(i)});
    }
    tlSampleTree->expandAll();
    trees->addWidget(tlSampleList);
    trees->addWidget(tlSampleTree);
    cl->addLayout(trees);

    auto *buttons = new QHBoxLayout;
    buSample1 = named(new QPushButton(QStringLiteral("Sample button 1"), client), QStringLiteral("buSample1"));
    buSample2 = named(new QPushButton(QStringLiteral("Sample button 2"), client), QStringLiteral("buSample2"));
    for (QPushButton *b : {buSample1, buSample2}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    cl->addLayout(buttons);

    // The sample edits and boxes follow the dialog's own copies of the style controllers.
    for (QWidget *w : std::initializer_list<QWidget *>{cbSample, edSample, edSampleButton, seSample, cbSamplePick})
        ApplyOwnStyleController(w, kSampleEdits, escSample);
    // The two control lists here are repeated in updateSamples. A control added to one place has
    // to be added to the other, or its look would not follow later edits.
    for (QCheckBox *c : {chSample1, chSample2, chSample3, chSample4})
        ApplyOwnStyleController(c, kSampleChecks, cscSample);
}

// Fills the scheme list, selects the active scheme and loads it. The order matters: the selection
// is looked up by name in the combo, so the combo has to be filled first.
void TfmVisualOptions::FormCreate()
{
    TfmDialog::FormCreate();
    // The samples start from the program's controllers.
    if (dmGlobal) {
        escSample.Assign(&dmGlobal->escGlobal);
        cscSample.Assign(&dmGlobal->cscGlobal);
    }
    FillSchemeCombo();
    TAppSettings &s = AppSettings();
    // Three cases follow. A named scheme is selected by name, because schemes left out of the
    // combo can make its position differ from its index. With no active scheme object, the stored
    // index picks the entry if it is below the count. An active scheme without a name leaves the
    // combo blank.
    TVisualScheme *active = s.GetActiveScheme();
    {
        // Blocked so that the load happens once, through the direct call below, which also covers
        // a position that does not change and so sends no signal.
        const QSignalBlocker block(cbScheme);
        if (active && !active->SchemeName.isEmpty() && !IsDeleted(active))
            cbScheme->setCurrentIndex(cbScheme->findText(active->SchemeName));
        else if (!active && s.GetActiveSchemeIndex() < cbScheme->count())
            cbScheme->setCurrentIndex(s.GetActiveSchemeIndex());
        else
            cbScheme->setCurrentIndex(-1);
    }
    cbSchemeChange();
    pcOptions->setCurrentIndex(0);
}

// ---- schemes ----

TVisualScheme *TfmVisualOptions::SchemeByName(const QString &Name) const
{
    // The comparison is case-sensitive and the first match wins. Schemes marked as deleted are
    // passed over although they are still in the collection, so their names can be used again
    // before OK removes them.
    TVisualSchemes *schemes = AppSettings().GetVisualSchemes();
    for (int i = 0; i < schemes->Count(); ++i)
        if (schemes->Items(i)->SchemeName == Name && !IsDeleted(schemes->Items(i)))
            return schemes->Items(i);
    return nullptr;
}

TVisualScheme *TfmVisualOptions::UnnamedScheme() const
{
    return SchemeByName(QString());
}

QString TfmVisualOptions::NewSchemeName() const
{
    const QString pattern = GetLocalizedMessage(QStringLiteral("sNewScheme"), QStringLiteral("New Scheme %d"));
    TVisualSchemes *schemes = AppSettings().GetVisualSchemes();
    // Counts up until the name is free: with "New Scheme 1" and "New Scheme 2" taken it returns
    // "New Scheme 3". A translated pattern has to keep its placeholder, or each pass would try the
    // same name and, once that is taken, the loop would not end.
    for (int n = 1;; ++n) {
        const QString name = FormatMessage(pattern, {QString::number(n)});
        if (schemes->IndexOfName(name) < 0)
            return name;
    }
}

void TfmVisualOptions::setSchemeText(const QString &Text)
{
    // Blocked, so that showing a name neither loads its scheme nor asks about the unnamed one. A
    // name that is not in the list leaves the combo blank.
    const QSignalBlocker block(cbScheme);
    cbScheme->setCurrentIndex(cbScheme->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TfmVisualOptions::removeScheme(TVisualScheme *Scheme)
{
    TVisualSchemes *schemes = AppSettings().GetVisualSchemes();
    for (int i = 0; i < schemes->Count(); ++i)
        if (schemes->Items(i) == Scheme) {
            // The mark goes first, so that m_deleted does not keep a pointer to a scheme that has
            // left the collection.
            m_deleted.remove(Scheme);
            schemes->Delete(i);
            return;
        }
}

void TfmVisualOptions::FillSchemeCombo()
{
    // Clearing and refilling would otherwise run cbSchemeChange for selections that exist only in
    // passing.
    const QSignalBlocker block(cbScheme);
    // The selection is kept by name, since positions shift when schemes come and go. If the
    // remembered name is no longer listed, the first entry is selected; an empty list stays blank.
    const QString remembered = cbScheme->currentText();
    cbScheme->clear();
    TVisualSchemes *schemes = AppSettings().GetVisualSchemes();
    for (int i = 0; i < schemes->Count(); ++i) {
        const TVisualScheme *scheme = schemes->Items(i);
        if (!scheme->SchemeName.isEmpty() && !IsDeleted(scheme))
            cbScheme->addItem(scheme->SchemeName);
    }
    const int index = cbScheme->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    cbScheme->setCurrentIndex(index >= 0 ? index : (cbScheme->count() > 0 ? 0 : -1));
    // The blocked signals bypass cbSchemeChange, so the actions are brought up to date here.
    updateActions();
}

void TfmVisualOptions::LoadSchemeToControls(TVisualScheme *Scheme)
{
    if (!Scheme)
        return;
    // While this is set, OptionChanged ignores the signals of the controls filled below. Without
    // it the first control that changed would blank the scheme combo and draw the samples from a
    // mix of old and new values.
    Loading = true;
    showChoice(cbBarStyle, Scheme->BarOptions.BarStyle);
    showChoice(cbMenuAnimation, Scheme->BarOptions.MenuAnimations);
    chUseF10->setChecked(Scheme->BarOptions.UseF10);
    chSunkenBorder->setChecked(Scheme->BarOptions.SunkenBorder);
    chShowFullMenus->setChecked(Scheme->BarOptions.ShowFullMenus);
    chFlatCloseButton->setChecked(Scheme->BarOptions.FlatCloseButton);
    showChoice(cbLookAndFeel, int(Scheme->TreeListOptions.LookAndFeel));
    showChoice(cbTreeBorderStyle, int(Scheme->TreeListOptions.BorderStyle));
    chHideSelection->setChecked(Scheme->TreeListOptions.HideSelection);
    chHideFocusRect->setChecked(Scheme->TreeListOptions.HideFocusRect);
    for (auto [page, options] : {std::pair<TEditPage *, TVisualEditOptions *>{&EditPage, &Scheme->EditCtrlOptions},
                                 {&CheckPage, &Scheme->CheckBoxOptions}}) {
        showChoice(page->cbBorderStyle, options->BorderStyle);
        showChoice(page->cbButtonStyle, options->ButtonStyle);
        showChoice(page->cbButtonTransparence, options->ButtonTransparence);
        page->chLeft->setChecked(options->Edges.contains(SchemeTypes::edgLeft));
        page->chTop->setChecked(options->Edges.contains(SchemeTypes::edgTop));
        page->chRight->setChecked(options->Edges.contains(SchemeTypes::edgRight));
        page->chBottom->setChecked(options->Edges.contains(SchemeTypes::edgBottom));
        page->chHotTrack->setChecked(options->HotTrack);
        page->chShadow->setChecked(options->Shadow);
    }
    showChoice(cbTabStyle, Scheme->TabCtrlOptions.TabStyle);
    chMultiline->setChecked(Scheme->TabCtrlOptions.Multiline);
    chTabHotTrack->setChecked(Scheme->TabCtrlOptions.HotTrack);
    // The kind is searched in kButtonKinds instead of being cast, so it need not equal its
    // position; a kind outside the table leaves -1 and a blank list.
    int kind = -1;
    for (int i = 0; i < int(std::size(kButtonKinds)); ++i)
        if (kButtonKinds[i] == Scheme->ButtonOptions.Kind)
            kind = i;
    cbButtonKind->setCurrentIndex(kind);
    // The samples follow the whole scheme at once.
    updateSamples();
    Loading = false;
}

// The reverse of LoadSchemeToControls, used for the sample scheme as well as the stored ones.
// Check boxes are written in any case, while a list without a selection keeps the scheme's old
// value.
void TfmVisualOptions::StoreControlsToScheme(TVisualScheme *Scheme)
{
    if (!Scheme)
        return;
    takeChoice(cbBarStyle, Scheme->BarOptions.BarStyle);
    takeChoice(cbMenuAnimation, Scheme->BarOptions.MenuAnimations);
    Scheme->BarOptions.UseF10 = chUseF10->isChecked();
    Scheme->BarOptions.SunkenBorder = chSunkenBorder->isChecked();
    Scheme->BarOptions.ShowFullMenus = chShowFullMenus->isChecked();
    Scheme->BarOptions.FlatCloseButton = chFlatCloseButton->isChecked();
    takeChoice(cbLookAndFeel, Scheme->TreeListOptions.LookAndFeel);
    takeChoice(cbTreeBorderStyle, Scheme->TreeListOptions.BorderStyle);
    Scheme->TreeListOptions.HideSelection = chHideSelection->isChecked();
    Scheme->TreeListOptions.HideFocusRect = chHideFocusRect->isChecked();
    for (auto [page, options] : {std::pair<TEditPage *, TVisualEditOptions *>{&EditPage, &Scheme->EditCtrlOptions},
                                 {&CheckPage, &Scheme->CheckBoxOptions}}) {
        takeChoice(page->cbBorderStyle, options->BorderStyle);
        takeChoice(page->cbButtonStyle, options->ButtonStyle);
        takeChoice(page->cbButtonTransparence, options->ButtonTransparence);
        // Each edge is added or removed by itself, so unchecking a box also takes its edge out of
        // a set that already had it.
        for (auto [box, edge] : {std::pair{page->chLeft, SchemeTypes::edgLeft}, {page->chTop, SchemeTypes::edgTop},
                                 {page->chRight, SchemeTypes::edgRight}, {page->chBottom, SchemeTypes::edgBottom}}) {
            if (box->isChecked())
                options->Edges.include(edge);
            else
                options->Edges.exclude(edge);
        }
        options->HotTrack = page->chHotTrack->isChecked();
        options->Shadow = page->chShadow->isChecked();
    }
    takeChoice(cbTabStyle, Scheme->TabCtrlOptions.TabStyle);
    Scheme->TabCtrlOptions.Multiline = chMultiline->isChecked();
    Scheme->TabCtrlOptions.HotTrack = chTabHotTrack->isChecked();
    const int kind = cbButtonKind->currentIndex();
    if (kind >= 0 && kind < int(std::size(kButtonKinds)))
        Scheme->ButtonOptions.Kind = kButtonKinds[kind];
}

// Brings the preview in line with the controls. The steps build on each other: the controls go
// into m_sample, its edit and check-box options into the two controllers, and only then are the
// scheme and the controllers applied to the sample widgets.
void TfmVisualOptions::updateSamples()
{
    StoreControlsToScheme(m_sample);
    escSample.Assign(&m_sample->EditCtrlOptions);
    cscSample.Assign(&m_sample->CheckBoxOptions);
    // Limited to paSamples, so previewing does not restyle the rest of the dialog or other
    // windows.
    ApplySchemeToControls(paSamples, m_sample);
    for (QWidget *w : std::initializer_list<QWidget *>{cbSample, edSample, edSampleButton, seSample, cbSamplePick})
        ApplyOwnStyleController(w, kSampleEdits, escSample);
    for (QCheckBox *c : {chSample1, chSample2, chSample3, chSample4})
        ApplyOwnStyleController(c, kSampleChecks, cscSample);
}

void TfmVisualOptions::OptionChanged()
{
    if (Loading)
        return;
    updateSamples();
    // Edited values belong to no named scheme.
    {
        // Without the block, going blank would run cbSchemeChange, and if an unnamed scheme exists
        // it would be loaded over the edit just made.
        const QSignalBlocker block(cbScheme);
        cbScheme->setCurrentIndex(-1);
    }
    updateActions();
}

void TfmVisualOptions::updateActions()
{
    // This is the position in the combo, so the rule relies on the built-in schemes being its
    // first two entries. Blank (-1) allows Save As only, 0 and 1 allow neither action, and from 2
    // on both are allowed.
    const int index = cbScheme->currentIndex();
    // The two built-in schemes can be neither overwritten nor deleted.
    aSave->setEnabled(index < 0 || index >= 2);
    aDelete->setEnabled(index >= 2);
}

// With an entry selected, a leftover unnamed scheme is settled first, by naming or dropping it,
// and then the chosen scheme is loaded. With a blank combo the unnamed scheme is shown if there is
// one; otherwise the controls stay as they are.
void TfmVisualOptions::cbSchemeChange()
{
    if (cbScheme->currentIndex() >= 0) {
        // Copied before anything else, because saving refills the combo and can move the
        // selection.
        const QString chosen = cbScheme->currentText();
        if (TVisualScheme *unnamed = UnnamedScheme()) {
            // Stays false after a No, a cancelled name prompt or a refused name; in each of these
            // cases the unnamed scheme is removed.
            bool kept = false;
            if (ConfirmYesNo(GetLocalizedMessage(QStringLiteral("sDoYouWantSaveScheme"),
                                                 QStringLiteral("Do you wish to save current scheme?")))) {
                QString name = NewSchemeName();
                // Gives the unnamed scheme itself a name instead of adding a copy. It has to come
                // before the load below, because the saved values are read from the controls.
                kept = SaveSchemeAs(unnamed, name);
            }
            if (!kept)
                removeScheme(unnamed);
            setSchemeText(chosen);
        }
        LoadSchemeToControls(SchemeByName(chosen));
    } else if (TVisualScheme *unnamed = UnnamedScheme()) {
        LoadSchemeToControls(unnamed);
    }
    updateActions();
}

// Asks for a name and stores the controls under it: in Scheme itself, which is thereby renamed, or
// in a new scheme when Scheme is null. Name goes in as the suggestion and, on True, comes back as
// the name used.
bool TfmVisualOptions::SaveSchemeAs(TVisualScheme *Scheme, QString &Name)
{
    TVisualSchemes *schemes = AppSettings().GetVisualSchemes();
    TVisualScheme *target = Scheme ? Scheme : schemes->Add();
    // A new scheme is already in the collection while the prompt is open, so each failing exit has
    // to take it back; an existing scheme is left as it was.
    const auto dropNew = [&] {
        if (!Scheme)
            removeScheme(target);
    };
    if (!ShowInputQuery(GetLocalizedMessage(QStringLiteral("sSaveVisualScheme"), QStringLiteral("Save visual scheme")),
                        GetLocalizedMessage(QStringLiteral("sSchemeName"), QStringLiteral("Scheme name")), Name)) {
        dropNew();
        return false;
    }
    // A blank name would make an unnamed scheme; an existing name (this scheme's own too) is refused.
    if (Name.trimmed().isEmpty() || SchemeByName(Name)) {
        ShowErrorBox(FormatMessage(GetLocalizedMessage(QStringLiteral("sCantSaveScheme"),
                                                       QStringLiteral("Can't save scheme with name '%s'. Scheme already exists!")),
                                   {Name}));
        dropNew();
        return false;
    }
    // Set only after the check above; with the name already in place SchemeByName would find the
    // target itself and refuse it.
    target->SchemeName = Name;
    StoreControlsToScheme(target);
    const int position = cbScheme->currentIndex();
    // The refill looks for the old entry by name and falls back to the first one when that name
    // has just been replaced, so callers select the entry they want with setSchemeText afterwards.
    FillSchemeCombo();
    if (position >= 0 && position < cbScheme->count() && cbScheme->currentIndex() < 0) {
        const QSignalBlocker block(cbScheme);
        cbScheme->setCurrentIndex(position);
    }
    return true;
}

void TfmVisualOptions::aSaveExecute()
{
    // The combo text is blank while the edited values belong to no named scheme; a free default
    // name is suggested then.
    QString name = cbScheme->currentText();
    if (name.isEmpty())
        name = NewSchemeName();
    TVisualScheme *target = cbScheme->currentIndex() >= 1 ? SchemeByName(cbScheme->currentText()) : nullptr;
    if (SaveSchemeAs(target, name))
        setSchemeText(name);
    updateActions();
}

// Hides the scheme from the list but leaves it in the collection, so that Cancel can bring it back
// by dropping the mark.
void TfmVisualOptions::aDeleteExecute()
{
    const QString name = cbScheme->currentText();
    TVisualScheme *scheme = SchemeByName(name);
    if (!scheme || cbScheme->currentIndex() < 2)
        return;
    if (!ConfirmYesNo(FormatMessage(GetLocalizedMessage(QStringLiteral("sDeleteScheme"),
                                                        QStringLiteral("Are you sure you want to delete visual scheme '%s'?")),
                                    {name})))
        return;
    m_deleted.insert(scheme);
    FillSchemeCombo();
    {
        const QSignalBlocker block(cbScheme);
        cbScheme->setCurrentIndex(cbScheme->count() > 0 ? 0 : -1);
    }
    // The selection was moved with signals blocked, so the load of the first scheme is started
    // directly.
    cbSchemeChange();
}

// Finishes the dialog once the modal loop has ended. On OK the controls go into the selected
// scheme, or into the unnamed one when the combo is blank, and that scheme is applied to the forms
// and style controllers and becomes the active one.
void TfmVisualOptions::CloseDialog(bool Ok)
{
    if (!Ok) {
        m_deleted.clear();
        return;
    }
    TAppSettings &s = AppSettings();
    TVisualSchemes *schemes = s.GetVisualSchemes();
    // SchemeByName passes over marked schemes, so the chosen scheme is not among those removed
    // below and its pointer stays usable.
    TVisualScheme *scheme = cbScheme->currentIndex() >= 0 ? SchemeByName(cbScheme->currentText()) : UnnamedScheme();
    if (!scheme)
        scheme = schemes->Add();
    StoreControlsToScheme(scheme);
    // allWidgets includes hidden windows, so forms that already exist change their look without
    // being created again.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *form = qobject_cast<TBaseForm *>(w))
            ApplySchemeToControls(form, scheme);
    ApplySchemeToStyleControllers(dmGlobal, scheme);
    // Deleted schemes go first, so that the active index names the chosen scheme.
    for (int i = schemes->Count() - 1; i >= 0; --i)
        if (IsDeleted(schemes->Items(i)))
            schemes->Delete(i);
    // Emptied once the marked schemes are gone, since its pointers are of no further use. The loop
    // above runs from the end so that a removal does not shift the indexes still to be visited.
    m_deleted.clear();
    // The index is found by pointer after the removals. With A, B, C and D in the collection, C
    // marked and D chosen, D has moved from 3 to 2 by now.
    for (int i = 0; i < schemes->Count(); ++i)
        if (schemes->Items(i) == scheme)
            s.SetActiveSchemeIndex(i);
    // Comes last, so that the removals and the new active index are in the settings when they are
    // saved.
    s.Save();
}

// Runs the dialog and returns whether OK ended it. CloseDialog is called after Cancel too, and
// before the dialog is destroyed, because it reads the controls.
bool ShowVisualOptions()
{
    std::unique_ptr<TfmVisualOptions> dialog(CreateForm<TfmVisualOptions>());
    const bool ok = dialog->ShowModal() == mrOk;
    dialog->CloseDialog(ok);
    return ok;
}
