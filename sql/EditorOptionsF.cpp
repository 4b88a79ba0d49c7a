/*
 * Builds a four-page options dialog in code and moves values between its controls and the global
 * AppSettings(). Control values are read straight from the settings by LoadControls, while syntax
 * colours are first copied into m_colors, and m_current points at the attribute in that copy which
 * the Color page is editing. Changes to colours and fonts end in RefreshPreview, which repaints
 * the sample editor through TempPars. The m_loading flag tells a user's change from one made while
 * controls are being filled. On OK, FormCloseQuery validates and calls ApplyOptions before the
 * modal loop returns; ShowEditorOptions then destroys the dialog and notifies the open windows.
 */
#include "sql/EditorOptionsF.h"

#include "kit/SohoBtns.h"
#include "platform/classes/Application.h"
#include "shell/ColorControls.h"
#include "shell/CommonFuncs.h"
#include "shell/FormControls.h"
#include "shell/GlobalDm.h"
#include "shell/MySQLSyn.h"
#include "shell/OkCancelFr.h"
#include "shell/OptClasses.h"
#include "shell/OptionsF.h"
#include "shell/QFormLocal.h"
#include "sql/MySQLMemo.h"
#include "sql/SynLexers.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kHelpContext = 450;
// Characters of the sample selected while "Selected Text" is shown.
constexpr int kSampleSelStart = 2;
// 25 is the length of the sample line "CREATE TABLE mysql_table(": 6 + 1 + 5 + 1 + 12. Both
// constants depend on the text in sampleText and have to be adjusted with it.
constexpr int kSampleSelLength = 25;

using namespace formcontrols;

// A number box at its designed value.
QSpinBox *spin(QWidget *Parent, const char *Name, int Min, int Max, int Value)
{
    // The qualified name is required: inside this namespace a plain spin would find this
    // five-argument function first, which hides the four-argument helper, and the call would not
    // compile.
    QSpinBox *edit = formcontrols::spin(Parent, Name, Min, Max);
    // Set after the range is in place, because a spin box forces a value into its current limits.
    edit->setValue(Value);
    return edit;
}

// The text contains keywords, identifiers, numbers, a quoted string, symbols and a comment, so a
// colour change to one of those elements has something to show on. The empty first entry makes the
// text begin with a line break, which counts as a character for the selection offsets.
QString sampleText()
{
    return QStringList{QString(),
                       QStringLiteral("CREATE TABLE mysql_table("),
                       QStringLiteral("  int_field INT(11) NOT NULL default 0, "),
                       QStringLiteral("  char_field CHAR(25) NOT NULL default 'ABC'"),
                       QStringLiteral(")TYPE=MyISAM;"),
                       QString(),
                       QStringLiteral("/* comment */"),
                       QStringLiteral("CREATE INDEX int_field ON mysql_table (int_field);")}
        .join(QLatin1Char('\n'));
}

// The size text as a number for the samples: 10 when it is none.
int sampleSize(const QString &Text)
{
    // toInt accepts whole numbers and nothing else, so " 12 " gives 12, while "", "12.5", "0" and
    // "-3" all give 10. The result is therefore positive, as QFont::setPointSize requires, even
    // while the user is halfway through typing.
    bool ok = false;
    const int size = Text.trimmed().toInt(&ok);
    return ok && size > 0 ? size : 10;
}

} // namespace

// Creates the widgets and their connections but reads no settings; that happens in FormCreate.
// m_colors is made in the initializer list because m_current is pointed into it before the pages
// are built.
TfmEditorOptions::TfmEditorOptions(QWidget *Owner) : TfmDialog(Owner), m_colors(std::make_unique<TEditorColors>())
{
    setObjectName(QStringLiteral("fmEditorOptions"));
    setWindowTitle(QStringLiteral("Editor Options"));
    setFixedSize(423, 364);
    // The preview's sample text is SQL, not a text to translate.
    Localizer()->Excluded()->Add(QStringLiteral("smmSample"));
    // This points inside the object owned by m_colors. That object has to be refilled in place, as
    // FormCreate does with Assign; replacing it would leave m_current dangling.
    m_current = &m_colors->DefaultAttri;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    pcProps = named(new QTabWidget(this), "pcProps");
    layout->addWidget(pcProps, 1);
    frmOkCancel = named(new TOkCancelFrame(this), "frmOkCancel");
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(frmOkCancel);
    layout->addLayout(bottom);
    // Has to exist before buildColor runs, since that method hands this one dialog to both colour
    // boxes.
    dlgColor = named(new QColorDialog(this), "dlgColor");

    buildGeneral();
    buildDisplay();
    buildColor();
    buildQuickCode();
    pcProps->setCurrentWidget(tsGeneral);
}

// Defined here rather than in the header because the unique_ptr member needs the complete
// TEditorColors type to delete it, and the header only forward-declares that class.
TfmEditorOptions::~TfmEditorOptions() = default;

void TfmEditorOptions::buildGeneral()
{
    tsGeneral = named(new QWidget, "tsGeneral");
    pcProps->addTab(tsGeneral, QStringLiteral("General"));
    auto *l = new QVBoxLayout(tsGeneral);
    gbEditorOptions = named(new QGroupBox(QStringLiteral(" Editor Options "), tsGeneral), "gbEditorOptions");
    auto *g = new QGridLayout(gbEditorOptions);
    chAutoIndent = check(gbEditorOptions, "chAutoIndent", QStringLiteral("Auto Indent"));
    chInsertMode = check(gbEditorOptions, "chInsertMode", QStringLiteral("Insert Mode"));
    chSyntaxHighlight = check(gbEditorOptions, "chSyntaxHighlight", QStringLiteral("Use Syntax Highlight"));
    chFindTextAtCursor = check(gbEditorOptions, "chFindTextAtCursor", QStringLiteral("Find Text at Cursor"));
    chShowHyperlinks = check(gbEditorOptions, "chShowHyperlinks", QStringLiteral("Always Show Hyperlinks"));
    chShowLineNums = check(gbEditorOptions, "chShowLineNums", QStringLiteral("Show Number of Lines"));
    chSmartTabs = check(gbEditorOptions, "chSmartTabs", QStringLiteral("Use Smart Tabs"));
    QCheckBox *const boxes[] = {chAutoIndent, chInsertMode, chSyntaxHighlight, chFindTextAtCursor,
                                chShowHyperlinks, chShowLineNums, chSmartTabs};
    // Fills the grid downwards, four boxes to a column: index 5, chShowLineNums, lands in row 1,
    // column 1. The loop bound has to match the array, and the number fields start at row 4 to
    // stay clear of rows 0 to 3.
    for (int i = 0; i < 7; ++i)
        g->addWidget(boxes[i], i % 4, i / 4);
    edTabStops = spin(gbEditorOptions, "edTabStops", 1, 64, 8);
    laTabStops = label(gbEditorOptions, "laTabStops", QStringLiteral("Tab Stops"), edTabStops);
    edUndoLimit = spin(gbEditorOptions, "edUndoLimit", 0, 10000, 0);
    laUndoLimit = label(gbEditorOptions, "laUndoLimit", QStringLiteral("Undo Limit"), edUndoLimit);
    auto *numbers = new QFormLayout;
    numbers->addRow(laTabStops, edTabStops);
    numbers->addRow(laUndoLimit, edUndoLimit);
    g->addLayout(numbers, 4, 0, 1, 2);
    l->addWidget(gbEditorOptions);
    l->addStretch(1);

    // Smart tabs take the columns from the line above, so the tab stops do not apply.
    connect(chSmartTabs, &QCheckBox::toggled, this, [this](bool On) {
        edTabStops->setEnabled(!On);
        laTabStops->setEnabled(!On);
    });
}

void TfmEditorOptions::buildDisplay()
{
    tsDisplay = named(new QWidget, "tsDisplay");
    pcProps->addTab(tsDisplay, QStringLiteral("Display"));
    auto *l = new QVBoxLayout(tsDisplay);
    gbMargin = named(new QGroupBox(QStringLiteral(" Margin and Gutter "), tsDisplay), "gbMargin");
    auto *g = new QGridLayout(gbMargin);
    chRightMarginVisible = check(gbMargin, "chRightMarginVisible", QStringLiteral("Visible Right Margin"));
    chGutterVisible = check(gbMargin, "chGutterVisible", QStringLiteral("Visible Gutter"));
    edRightMargin = spin(gbMargin, "edRightMargin", 1, 1000, 80);
    edGutterWidth = spin(gbMargin, "edGutterWidth", 0, 1000, 30);
    g->addWidget(chRightMarginVisible, 0, 0);
    g->addWidget(chGutterVisible, 0, 1);
    g->addWidget(label(gbMargin, "laRightMargin", QStringLiteral("Right Margin:"), edRightMargin), 1, 0);
    g->addWidget(edRightMargin, 2, 0);
    g->addWidget(label(gbMargin, "laGutterWidth", QStringLiteral("Gutter Width:"), edGutterWidth), 1, 1);
    g->addWidget(edGutterWidth, 2, 1);
    l->addWidget(gbMargin);

    auto *fonts = new QGridLayout;
    cbEditFont = named(new QFontComboBox(tsDisplay), "cbEditFont");
    cbEditFont->setFontFilters(QFontComboBox::MonospacedFonts | QFontComboBox::ScalableFonts);
    cbEditFontSize = named(new QComboBox(tsDisplay), "cbEditFontSize");
    // Editable, so sizes outside the list can be typed, and so can text that is no number. The
    // preview tolerates such text through sampleSize; OK tests it in FormCloseQuery.
    cbEditFontSize->setEditable(true);
    cbEditFontSize->addItems({QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                              QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20"),
                              QStringLiteral("22"), QStringLiteral("26")});
    fonts->addWidget(label(tsDisplay, "laEditFont", QStringLiteral("Editor Font:"), cbEditFont), 0, 0);
    fonts->addWidget(cbEditFont, 1, 0);
    fonts->addWidget(label(tsDisplay, "laEditFontSize", QStringLiteral("Size:"), cbEditFontSize), 0, 1);
    fonts->addWidget(cbEditFontSize, 1, 1);
    fonts->setColumnStretch(0, 3);
    fonts->setColumnStretch(1, 1);
    l->addLayout(fonts);
    paSample = named(new QLabel(QStringLiteral("Sample Text 12345"), tsDisplay), "paSample");
    paSample->setFrameShape(QFrame::Panel);
    paSample->setFrameShadow(QFrame::Sunken);
    paSample->setAlignment(Qt::AlignCenter);
    paSample->setAutoFillBackground(true);
    paSample->setBackgroundRole(QPalette::Base);
    paSample->setMinimumHeight(60);
    // The sample shows the chosen font, not the environment's.
    paSample->setProperty("Tag", TAG_KEEP_LOOK);
    l->addWidget(paSample, 1);

    // Connected after the size list is filled and paSample exists, because fontChanged reads both
    // font controls and writes to the label. The signal arguments are ignored, so a change of
    // either control applies the current pair.
    connect(cbEditFont, &QFontComboBox::currentFontChanged, this, [this] { fontChanged(); });
    connect(cbEditFontSize, &QComboBox::currentTextChanged, this, [this] { fontChanged(); });
}

void TfmEditorOptions::buildColor()
{
    tsColor = named(new QWidget, "tsColor");
    pcProps->addTab(tsColor, QStringLiteral("Color"));
    auto *l = new QGridLayout(tsColor);
    lbElement = named(new QListWidget(tsColor), "lbElement");
    // The row number is used directly as a TElement value and as the index in attributeOf. Row 3,
    // "SQL Keyword", is elKeyword and gives KeyAttri. Adding or moving an entry means changing
    // this list, the enum and that array together.
    lbElement->addItems({QStringLiteral("Default"), QStringLiteral("Comment"), QStringLiteral("String"),
                         QStringLiteral("SQL Keyword"), QStringLiteral("Number"), QStringLiteral("Link"),
                         QStringLiteral("Wrong Symbols"), QStringLiteral("Identifier"), QStringLiteral("Symbol"),
                         QStringLiteral("Selected Text")});
    // Room for the preview below: the list scrolls rather than growing.
    lbElement->setFixedHeight(132);
    auto *left = new QVBoxLayout;
    left->addWidget(label(tsColor, "laElement", QStringLiteral("Element:"), lbElement));
    left->addWidget(lbElement);
    l->addLayout(left, 0, 0);

    auto *right = new QVBoxLayout;
    pxForeColor = named(new TColorPaintBox(tsColor), "pxForeColor");
    pxBackColor = named(new TColorPaintBox(tsColor), "pxBackColor");
    auto *swatches = new QGridLayout;
    swatches->addWidget(new QLabel(QStringLiteral("Foreground Color"), tsColor), 0, 0);
    swatches->addWidget(pxForeColor, 1, 0);
    swatches->addWidget(new QLabel(QStringLiteral("Background Color"), tsColor), 0, 1);
    swatches->addWidget(pxBackColor, 1, 1);
    right->addLayout(swatches);
    auto *groups = new QHBoxLayout;
    gbTextAttrs = named(new QGroupBox(QStringLiteral(" Text attributes "), tsColor), "gbTextAttrs");
    auto *ta = new QVBoxLayout(gbTextAttrs);
    chBold = check(gbTextAttrs, "chBold", QStringLiteral("&Bold"));
    chItalic = check(gbTextAttrs, "chItalic", QStringLiteral("&Italic"));
    chUnderline = check(gbTextAttrs, "chUnderline", QStringLiteral("&Underline"));
    for (QCheckBox *c : {chBold, chItalic, chUnderline})
        ta->addWidget(c);
    gbUseDefs = named(new QGroupBox(QStringLiteral(" Use defaults for "), tsColor), "gbUseDefs");
    auto *ud = new QVBoxLayout(gbUseDefs);
    chFor = check(gbUseDefs, "chFor", QStringLiteral("Foreground"));
    chBack = check(gbUseDefs, "chBack", QStringLiteral("Background"));
    ud->addWidget(chFor);
    ud->addWidget(chBack);
    ud->addStretch(1);
    groups->addWidget(gbTextAttrs);
    groups->addWidget(gbUseDefs);
    right->addLayout(groups);
    right->addStretch(1);
    l->addLayout(right, 0, 1);

    // RefreshPreview writes the working colours into this highlighter, while dmGlobal->SQLPars
    // stays as it is until ApplyOptions. The dialog is its parent and so deletes it.
    TempPars = new TMySQLSyn(this);
    TempPars->setObjectName(QStringLiteral("TempPars"));
    smmSample = named(new TMySQLMemo(tsColor), "smmSample");
    smmSample->UseHighlighterSettings(TempPars);
    smmSample->setText(sampleText());
    smmSample->setReadOnly(true);
    // The preview draws the working copy: the environment's editor look must not reach it.
    smmSample->setProperty("Tag", TAG_KEEP_LOOK);
    l->addWidget(smmSample, 1, 0, 1, 2);
    l->setRowStretch(1, 1);

    for (TColorPaintBox *box : {pxForeColor, pxBackColor}) {
        box->ColorDialog = dlgColor;
        box->setMinimumSize(60, 20);
        // The box opens the dialog itself; a colour it takes goes into the current attribute.
        connect(box, &TColorPaintBox::ColorChanged, this, [this, box] {
            if (!m_loading)
                SwatchClick(box);
        });
    }
    connect(lbElement, &QListWidget::currentRowChanged, this, [this] { lbElementClick(); });
    const std::pair<QCheckBox *, TFontStyle> styles[] = {{chBold, fsBold}, {chItalic, fsItalic}, {chUnderline, fsUnderline}};
    // The init captures copy the box and style into the lambda. C++17 does not allow structured
    // bindings to be captured by plain name, and the copies also outlive the loop.
    for (const auto &[box, style] : styles)
        connect(box, &QCheckBox::toggled, this, [this, box = box, style = style] { styleBoxChanged(box, style); });
    connect(chFor, &QCheckBox::toggled, this, [this] { useDefaultChanged(true); });
    connect(chBack, &QCheckBox::toggled, this, [this] { useDefaultChanged(false); });
}

void TfmEditorOptions::buildQuickCode()
{
    tsQuickCode = named(new QWidget, "tsQuickCode");
    pcProps->addTab(tsQuickCode, QStringLiteral("Quick Code"));
    auto *l = new QVBoxLayout(tsQuickCode);

    gbAutoFeatures = named(new QGroupBox(QStringLiteral(" Automatic Features "), tsQuickCode), "gbAutoFeatures");
    auto *af = new QGridLayout(gbAutoFeatures);
    chCodeCompl = check(gbAutoFeatures, "chCodeCompl", QStringLiteral("Code &Completion"));
    chCodeParams = check(gbAutoFeatures, "chCodeParams", QStringLiteral("Code Parameters"));
    edCodeDelay = named(new QDoubleSpinBox(gbAutoFeatures), "edCodeDelay");
    // The box works in seconds while the setting is in milliseconds, so the range covers 500 to
    // 1500. A stored delay outside it is pulled to the nearest limit when loaded: 2000 shows as
    // 1.5, and OK then stores 1500.
    edCodeDelay->setRange(0.5, 1.5);
    edCodeDelay->setSingleStep(0.1);
    edCodeDelay->setDecimals(1);
    cbCodeCase = named(new QComboBox(gbAutoFeatures), "cbCodeCase");
    // The row index is cast to and from TEditorCodeCase, so the order of these entries has to
    // follow the values 0, 1 and 2 of that enum.
    cbCodeCase->addItems({QStringLiteral("Lower"), QStringLiteral("Upper"), QStringLiteral("First Upper")});
    af->addWidget(chCodeCompl, 0, 0);
    af->addWidget(chCodeParams, 1, 0);
    af->addWidget(label(gbAutoFeatures, "laCodeDelay", QStringLiteral("&Delay (sec):"), edCodeDelay), 0, 1);
    af->addWidget(edCodeDelay, 0, 2);
    af->addWidget(label(gbAutoFeatures, "laCodeCase", QStringLiteral("Code Case:"), cbCodeCase), 1, 1);
    af->addWidget(cbCodeCase, 1, 2);
    l->addWidget(gbAutoFeatures);

    gbKeyTempl = named(new QGroupBox(QStringLiteral(" Keyboard Templates "), tsQuickCode), "gbKeyTempl");
    auto *kt = new QGridLayout(gbKeyTempl);
    chKeyTemplate = check(gbKeyTempl, "chKeyTemplate", QStringLiteral("Use &Keyboard Templates"));
    chTypeWriting = check(gbKeyTempl, "chTypeWriting", QStringLiteral("&Emulate Typewriting"));
    edTypeDelay = spin(gbKeyTempl, "edTypeDelay", 1, 50, 4);
    kt->addWidget(chKeyTemplate, 0, 0);
    kt->addWidget(chTypeWriting, 1, 0);
    kt->addWidget(label(gbKeyTempl, "laTypeDelay", QStringLiteral("Typewriting delay (ms)"), edTypeDelay), 1, 1);
    kt->addWidget(edTypeDelay, 1, 2);
    l->addWidget(gbKeyTempl);

    gbListOptions = named(new QGroupBox(QStringLiteral(" Quick Code List Options "), tsQuickCode), "gbListOptions");
    auto *lo = new QHBoxLayout(gbListOptions);
    chColorScopes = check(gbListOptions, "chColorScopes", QStringLiteral("Color Scope Categories"));
    // Both radio buttons have gbListOptions as parent, which makes Qt treat them as one exclusive
    // pair: checking one clears the other.
    raSortByScope = named(new QRadioButton(QStringLiteral("Sort By Scope"), gbListOptions), "raSortByScope");
    raSortByName = named(new QRadioButton(QStringLiteral("Sort By Name"), gbListOptions), "raSortByName");
    lo->addWidget(chColorScopes);
    lo->addWidget(raSortByScope);
    lo->addWidget(raSortByName);
    l->addWidget(gbListOptions);
    l->addStretch(1);

    // toggled fires only when the state changes, so these connections cannot set the first state
    // alone; LoadControls sets the enabled state of both delay boxes explicitly as well.
    connect(chCodeCompl, &QCheckBox::toggled, edCodeDelay, &QWidget::setEnabled);
    connect(chTypeWriting, &QCheckBox::toggled, edTypeDelay, &QWidget::setEnabled);
}

void TfmEditorOptions::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

// The stored colours have to be in m_colors before LoadControls runs, because that call ends by
// drawing the preview and showing the Default element from the working copy. m_current is reset to
// Default to match the row LoadControls selects.
void TfmEditorOptions::FormCreate()
{
    TfmDialog::FormCreate();
    pcProps->setCurrentWidget(tsGeneral);
    m_colors->Assign(AppSettings().GetEditorColors());
    m_current = &m_colors->DefaultAttri;
    ApplyEditorColors(TempPars, m_colors.get());
    LoadControls();
}

void TfmEditorOptions::FormShow()
{
    TfmDialog::FormShow();
    // A change of settings between creation and showing is shown too.
    LoadControls();
}

// Reads the settings into the controls and leaves m_colors untouched, so it can run again, as it
// does from FormShow, without discarding the working colours. It finishes by selecting the Default
// element.
void TfmEditorOptions::LoadControls()
{
    const TAppSettings &s = AppSettings();
    // Silences the colour and style handlers. fontChanged does not test this flag, so setting the
    // font controls below may already redraw the preview in between, which does no more than
    // repeat work.
    m_loading = true;
    const TEditorOptions options = s.GetEditorOptions();
    for (const auto &[box, option] : switchBoxes())
        box->setChecked(options.contains(option));
    chSmartTabs->setChecked(s.GetSmartTabs());
    edTabStops->setValue(s.GetTabStops());
    edUndoLimit->setValue(s.GetUndoLimit());
    chRightMarginVisible->setChecked(s.GetVisibleRightMargin());
    chGutterVisible->setChecked(s.GetVisibleGutter());
    edRightMargin->setValue(s.GetRightMargin());
    edGutterWidth->setValue(s.GetGutterWidth());
    const TFont &font = s.Preferences.Editor.Display.EditorFont;
    cbEditFont->setCurrentFont(QFont(font.Name));
    // On an editable combo box this sets the edit text even if the list has no such entry, so a
    // stored size of 9 appears as "9".
    cbEditFontSize->setCurrentText(QString::number(font.Size));
    chCodeCompl->setChecked(s.GetCodeCompletion());
    chCodeParams->setChecked(s.GetCodeParameters());
    // Milliseconds to seconds: a stored 800 is shown as 0.8. ApplyOptions does the reverse.
    edCodeDelay->setValue(s.GetCodeDelay() / 1000.0);
    cbCodeCase->setCurrentIndex(int(s.GetCodeCase()));
    chKeyTemplate->setChecked(s.GetUseKeyboardTemplate());
    chTypeWriting->setChecked(s.GetEmulateTypewriting());
    edTypeDelay->setValue(s.GetTypewritingDelay());
    chColorScopes->setChecked(s.GetColorScopes());
    // Qt ignores unchecking the checked button of an exclusive pair. When the setting changes from
    // scope to name, this line has no effect and the next one, by checking raSortByName, clears
    // this button. The pair ends up right in both directions.
    raSortByScope->setChecked(s.GetListSort() == qsByScope);
    raSortByName->setChecked(s.GetListSort() == qsByName);
    // The dependent controls follow the values even when a box did not change.
    edTabStops->setEnabled(!chSmartTabs->isChecked());
    laTabStops->setEnabled(!chSmartTabs->isChecked());
    edCodeDelay->setEnabled(chCodeCompl->isChecked());
    edTypeDelay->setEnabled(chTypeWriting->isChecked());
    m_loading = false;
    // Called explicitly because the font controls send no signal when the loaded values equal the
    // ones already shown, and the sample would then keep its previous look.
    fontChanged();
    // currentRowChanged fires only for a different row. On the first load the row is -1, so
    // selecting row 0 runs lbElementClick through the signal; if row 0 is already current, it has
    // to be called directly.
    if (lbElement->currentRow() != elDefault)
        lbElement->setCurrentRow(elDefault);
    else
        lbElementClick();
}

void TfmEditorOptions::fontChanged()
{
    // Starts from the family name alone, so no other property of the combo box's font reaches the
    // sample. The TypeWriter hint steers Qt to a fixed-pitch substitute if the family is not
    // available.
    QFont font(cbEditFont->currentFont().family());
    font.setPointSize(sampleSize(cbEditFontSize->currentText()));
    font.setStyleHint(QFont::TypeWriter);
    // Has to precede RefreshPreview, which takes the editor's text and margin font from this
    // label.
    paSample->setFont(font);
    RefreshPreview();
}

// One table serves both directions: LoadControls ticks the boxes from it and ApplyOptions builds
// the option set from it, so a new switch is added here once. chSmartTabs is left out because it
// has a setting of its own.
std::vector<std::pair<QCheckBox *, TEditorOption>> TfmEditorOptions::switchBoxes() const
{
    return {{chAutoIndent, myeoAutoIndent},           {chInsertMode, myeoInsertMode},
            {chSyntaxHighlight, myeoSyntaxHighlight}, {chFindTextAtCursor, myeoFindTextAtCursor},
            {chShowHyperlinks, myeoShowHyperlinks},   {chShowLineNums, myeoShowLineNums}};
}

// The array follows the order of TElement. An index outside 0 to 9 gives the Default attribute, so
// the result is never null. The pointer leads into m_colors, and writing through it edits the
// working copy.
TEditorColorAttribute *TfmEditorOptions::attributeOf(int Element) const
{
    TEditorColors &c = *m_colors;
    TEditorColorAttribute *const attributes[ElementCount] = {
        &c.DefaultAttri, &c.CommentAttri, &c.StringAttri,     &c.KeyAttri,    &c.NumberAttri,
        &c.LinkAttri,    &c.WrongAttri,   &c.IdentifierAttri, &c.SymbolAttri, &c.SelectedAttri};
    return Element >= 0 && Element < ElementCount ? attributes[Element] : attributes[elDefault];
}

// Points m_current at the selected element and shows its flags, styles and colours. It also serves
// as the refresh after a "use default" box changes, so it has to work when the row is the same as
// before.
void TfmEditorOptions::lbElementClick()
{
    // currentRow is -1 when no row is selected; that counts as row 0, Default.
    const int element = qMax(lbElement->currentRow(), 0);
    // 1: the default and the selection have no style of their own and nothing to fall back to.
    const bool styled = element > elDefault && element < elSelected;
    for (QCheckBox *box : {chBold, chItalic, chUnderline, chFor, chBack})
        box->setEnabled(styled);
    // 2, 3
    m_current = attributeOf(element);
    // Without the flag, a change of chFor or chBack here would run useDefaultChanged, which calls
    // this method again before the remaining boxes show the new element.
    m_loading = true;
    chFor->setChecked(m_current->UseDefForeground);
    chBack->setChecked(m_current->UseDefBackground);
    chBold->setChecked(m_current->Style.contains(fsBold));
    chItalic->setChecked(m_current->Style.contains(fsItalic));
    chUnderline->setChecked(m_current->Style.contains(fsUnderline));
    // 4
    const TEditorColorAttribute &saved = AppSettings().Preferences.Editor.Colors.DefaultAttri;
    // With "use default" on, the box shows the Default colour held in the settings. This affects
    // the display alone: the attribute's own colour value is not changed here.
    pxForeColor->SetColor(m_current->UseDefForeground ? saved.Foreground : m_current->Foreground);
    pxBackColor->SetColor(m_current->UseDefBackground ? saved.Background : m_current->Background);
    m_loading = false;
    // 5
    if (element == elSelected)
        smmSample->SelectCharRange(kSampleSelStart, kSampleSelLength);
    else
        smmSample->SetCaretPos(smmSample->GetCaretLine(), smmSample->GetCaretColumn());
    // 6
    pxForeColor->setEnabled(!chFor->isChecked());
    pxBackColor->setEnabled(!chBack->isChecked());
}

// Style arrives as an int and is cast back, so it has to be a TFontStyle value. Just that one
// style is added or removed; the others in the set stay as they are.
void TfmEditorOptions::styleBoxChanged(QCheckBox *Box, int Style)
{
    // While m_loading is set, the box is being made to match the attribute, so there is nothing to
    // write back.
    if (m_loading || !m_current)
        return;
    if (Box->isChecked())
        m_current->Style.include(TFontStyle(Style));
    else
        m_current->Style.exclude(TFontStyle(Style));
    RefreshPreview();
}

// Handles both boxes: true means the foreground flag and chFor, false the background flag and
// chBack.
void TfmEditorOptions::useDefaultChanged(bool Foreground)
{
    if (m_loading || !m_current)
        return;
    QCheckBox *box = Foreground ? chFor : chBack;
    (Foreground ? pxForeColor : pxBackColor)->setEnabled(!box->isChecked());
    (Foreground ? m_current->UseDefForeground : m_current->UseDefBackground) = box->isChecked();
    // Runs after the flag is stored, because it reads that flag to decide which colour the box
    // shows and whether it is enabled. In the other order it would show the previous choice.
    lbElementClick();
    RefreshPreview();
}

// Stores the colour the box already holds in the foreground or background of m_current, depending
// on which box sent it. When Default is being edited, the new colour is also copied to the
// elements that use it: with a new default foreground, a Comment with UseDefForeground set takes
// it, and one with its own colour keeps that.
void TfmEditorOptions::SwatchClick(TColorPaintBox *Box)
{
    if (!m_current)
        return;
    const bool foreground = Box == pxForeColor;
    const TColor color = Box->Color();
    (foreground ? m_current->Foreground : m_current->Background) = color;
    if (m_current == &m_colors->DefaultAttri) {
        // The elements that fall back on the default follow it.
        for (int i = elDefault + 1; i < ElementCount; ++i) {
            // Starts after elDefault, which was just written, and runs through elSelected.
            // Foreground and background are tested separately, so an element can follow Default in
            // one and not in the other.
            TEditorColorAttribute *a = attributeOf(i);
            if (foreground && a->UseDefForeground)
                a->Foreground = color;
            if (!foreground && a->UseDefBackground)
                a->Background = color;
        }
    }
    RefreshPreview();
}

void TfmEditorOptions::RefreshPreview()
{
    // The font handlers are connected in buildDisplay, before buildColor creates the sample
    // editor, so a call can come while smmSample is still null.
    if (!smmSample || !m_colors)
        return;
    // Transfers the working colours to the preview's highlighter first; the base font and default
    // colours are then set on the lexer, if the editor has one.
    ApplyEditorColors(TempPars, m_colors.get());
    const TEditorColorAttribute &def = m_colors->DefaultAttri;
    const QPalette palette = smmSample->palette();
    if (SynLexers::TSQLLexer *lexer = smmSample->Highlighter())
        lexer->SetBaseLook(paSample->font(), ColorToQColor(def.Foreground, palette), ColorToQColor(def.Background, palette));
    // The margins and the selection are properties of the editor and not of the lexer, so they are
    // set separately to keep line numbers in the sample font and the "Selected Text" colours
    // visible.
    smmSample->setMarginsFont(paSample->font());
    smmSample->setSelectionForegroundColor(ColorToQColor(m_colors->SelectedAttri.Foreground, palette));
    smmSample->setSelectionBackgroundColor(ColorToQColor(m_colors->SelectedAttri.Background, palette));
    smmSample->viewport()->update();
}

void TfmEditorOptions::FormCloseQuery(bool &CanClose)
{
    TfmDialog::FormCloseQuery(CanClose);
    // Goes on only if the base class allows closing and the result is OK. Cancel and other ways of
    // closing leave here with the settings unwritten.
    if (!CanClose || ModalResult() != mrOk)
        return;
    // Checked before anything is written, so a refused OK leaves the settings as they were.
    if (!CheckedFontSize(cbEditFontSize)) {
        // The page is brought to the front first, since the size box cannot visibly take the focus
        // while another tab covers it.
        pcProps->setCurrentWidget(tsDisplay);
        cbEditFontSize->setFocus();
        CanClose = false;
        return;
    }
    ApplyOptions();
}

// Expects the font size to have been checked by FormCloseQuery. Everything is set in memory before
// the single Save call, so a new option has to be written above that call to be stored with the
// rest.
void TfmEditorOptions::ApplyOptions()
{
    TAppSettings &s = AppSettings();
    // 1
    s.GetEditorColors()->Assign(m_colors.get());
    // The shared highlighter is updated as well as the stored colours, and skipped if the global
    // data module does not exist.
    if (dmGlobal)
        ApplyEditorColors(dmGlobal->SQLPars, m_colors.get());
    // 2
    TEditorOptions options;
    // The set starts empty, so an unticked box removes its option, and the result holds nothing
    // beyond the options listed in switchBoxes.
    for (const auto &[box, option] : switchBoxes())
        if (box->isChecked())
            options.include(option);
    s.SetEditorOptions(options);
    // 3
    s.SetSmartTabs(chSmartTabs->isChecked());
    s.SetTabStops(edTabStops->value());
    s.SetUndoLimit(edUndoLimit->value());
    s.SetVisibleRightMargin(chRightMarginVisible->isChecked());
    s.SetVisibleGutter(chGutterVisible->isChecked());
    s.SetRightMargin(edRightMargin->value());
    s.SetGutterWidth(edGutterWidth->value());
    TFont &font = s.Preferences.Editor.Display.EditorFont;
    font.Name = cbEditFont->currentFont().family();
    // Checked on OK; a text that is no size keeps the stored one.
    bool sized = false;
    // Parsed here rather than with sampleSize, whose fallback of 10 would replace the stored size
    // whenever the text is not a number.
    const int size = cbEditFontSize->currentText().trimmed().toInt(&sized);
    if (sized && size > 0)
        font.Size = size;
    // 4
    s.SetCodeCompletion(chCodeCompl->isChecked());
    s.SetCodeParameters(chCodeParams->isChecked());
    // Rounded rather than truncated, because decimal fractions such as 1.1 have no exact binary
    // form and a product just below 1100 would otherwise lose a millisecond.
    s.SetCodeDelay(int(std::lround(edCodeDelay->value() * 1000.0)));
    // An empty selection gives index -1, which becomes 0, so the cast stays within the three
    // values the list offers.
    s.SetCodeCase(TEditorCodeCase(qBound(0, cbCodeCase->currentIndex(), 2)));
    s.SetUseKeyboardTemplate(chKeyTemplate->isChecked());
    s.SetEmulateTypewriting(chTypeWriting->isChecked());
    s.SetTypewritingDelay(edTypeDelay->value());
    s.SetColorScopes(chColorScopes->isChecked());
    // Scope is the fallback: if neither radio button is checked, qsByScope is stored.
    s.SetListSort(raSortByName->isChecked() ? qsByName : qsByScope);
    // 5
    s.Save();
    // 6
    if (dmGlobal)
        dmGlobal->SetSmartTimerDelay(s.GetCodeDelay());
}

// Runs the dialog modally. By the time ShowModal returns mrOk, the settings have been written and
// saved in FormCloseQuery, so the notified windows read the new values.
bool ShowEditorOptions()
{
    bool ok = false;
    {
        // The inner block ends the dialog's life before the notification goes out, so the dialog
        // and its preview editor are gone by then. That is why ok is declared outside the block.
        std::unique_ptr<TfmEditorOptions> dialog(CreateForm<TfmEditorOptions>());
        ok = dialog->ShowModal() == mrOk;
    }
    // 7: every open window takes the new options.
    if (ok)
        NotifyOptionsChanged();
    return ok;
}
