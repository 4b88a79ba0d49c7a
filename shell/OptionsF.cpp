/*
 * Builds the Environment Options dialog: a tree of topics on the left, a stack of option pages on
 * the right and an OK/Cancel frame below. The constructor creates the containers and the pages,
 * FormCreate fills the tree, and FormShow then calls LoadControls. The link between tree and stack
 * is a page number held in each tree node, which equals both the TPage value and the page's
 * position in the stack, so pages must be added in TPage order. Small handlers grey out controls
 * whose options depend on another choice, and two more keep the font sample in step with the font
 * page.
 */
#include "shell/OptionsF.h"

#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "shell/ColorControls.h"
#include "shell/CommonFuncs.h"
#include "shell/FormControls.h"
#include "shell/OptClasses.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizationFr.h"
#include "shell/LocalizedMessage.h"
#include "shell/OkCancelFr.h"
#include "shell/QFormLocal.h"
#include "shell/QLocalSource.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>

namespace {

using namespace formcontrols;

constexpr int kHelpContext = 440;
// Item data slot in which buildTree stores a node's TPage value as an int. The selection handler
// and PageNode both read it, so all three must use the same role.
constexpr int kPageRole = Qt::UserRole + 1;


// Items are set before the index because the index refers to a position in that list. Callers
// compare or store positions, so the order of Items carries meaning: rgEnvStyleClick, for
// instance, tests for index 1.
TRadioGroup *radios(QWidget *Parent, const char *Name, const QString &Caption, const QStringList &Items)
{
    auto *group = named(new TRadioGroup(Parent), Name);
    group->setTitle(Caption);
    group->SetItems(Items);
    // The designed choice, which an out-of-range setting leaves in place.
    group->SetItemIndex(0);
    return group;
}

// The order of Items fixes the index of each choice. With a non-empty list Qt selects the first
// entry as it is added, so the box starts at index 0 rather than empty.
QComboBox *list(QWidget *Parent, const char *Name, const QStringList &Items)
{
    auto *combo = named(new QComboBox(Parent), Name);
    combo->addItems(Items);
    return combo;
}


QGroupBox *group(QWidget *Parent, const char *Name, const QString &Caption)
{
    return named(new QGroupBox(Caption, Parent), Name);
}


// A column of check boxes on a page: each made, named and stored into its member.
struct CheckSpec {
    // Address of the dialog's member pointer, not the pointer itself, because the check box does
    // not exist until addChecks creates it and writes it back through this address.
    QCheckBox **box;
    const char *name;
    const char *caption;
};
// Page must already have a box layout, since the cast below is unchecked; pages from addPage get
// one from column. Boxes are appended after whatever the layout already holds, so the order of the
// list, and of the calls, is the order on screen.
void addChecks(QWidget *Page, std::initializer_list<CheckSpec> Boxes)
{
    auto *layout = static_cast<QBoxLayout *>(Page->layout());
    for (const CheckSpec &c : Boxes) {
        *c.box = check(Page, c.name, QString::fromLatin1(c.caption));
        layout->addWidget(*c.box);
    }
}

// Passing Owner to the layout's constructor installs the layout on that widget. This is what later
// makes Page->layout() non-null and its cast to QBoxLayout valid.
QVBoxLayout *column(QWidget *Owner)
{
    auto *layout = new QVBoxLayout(Owner);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    return layout;
}

} // namespace

// Order matters here: Pages and dlgColors must exist before buildPages runs, because addPage
// appends to Pages and the palette pages copy the dlgColors pointer into their colour boxes. The
// tree stays empty at this point; buildTree fills it later from FormCreate.
TfmOptions::TfmOptions(QWidget *Owner) : TfmDialog(Owner)
{
    setObjectName(QStringLiteral("fmOptions"));
    setWindowTitle(QStringLiteral("Environment Options"));
    resize(640, 470);
    // These strings repeat the object names that buildPages gives to the font and display format
    // combo boxes, so renaming one of those controls means changing its entry here as well. They
    // are added before the controls themselves are created.
    for (const char *name : {"cbFontSize", "cbFonts", "cbIntMask", "cbFltMask", "cbDateTimeMask", "cbDateMask", "cbTimeMask"})
        Localizer()->Excluded()->Add(QLatin1String(name));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *body = new QHBoxLayout;
    layout->addLayout(body, 1);
    tlOptions = named(new QTreeWidget(this), "tlOptions");
    tlOptions->setColumnCount(1);
    tlOptions->header()->hide();
    tlOptions->setFixedWidth(190);
    body->addWidget(tlOptions);
    Pages = named(new QStackedWidget(this), "Pages");
    body->addWidget(Pages, 1);
    frmOkCancel = named(new TOkCancelFrame(this), "frmOkCancel");
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(frmOkCancel);
    layout->addLayout(bottom);
    // One colour dialog serves the colour boxes of both palette pages. It is a child of this form,
    // so it lives as long as the boxes that point to it.
    dlgColors = named(new QColorDialog(this), "dlgColors");

    buildPages();
    // The signal comes from code as well as from clicks, so FocusPage and buildTree switch pages
    // merely by setting the current item. Node is null when the tree loses its current item, as
    // can happen while it is being cleared; the page shown then stays as it is.
    connect(tlOptions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *Node) {
        // The focused node's page becomes the active page.
        if (Node)
            Pages->setCurrentIndex(Node->data(0, kPageRole).toInt());
    });
}

TfmOptions::~TfmOptions() = default;

void TfmOptions::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

// Creates an empty page with its title bar, appends it to the stack and returns it for the caller
// to fill. The page's index in the stack must equal Page, because tree nodes hold the enum value
// and pass it straight to setCurrentIndex.
QWidget *TfmOptions::addPage(TPage Page, const QString &Title)
{
    // Indexed by TPage, so the names must stand in enum order. A new page needs an entry here, a
    // block at the matching place in buildPages and a node in buildTree.
    static const char *const kNames[PageCount] = {
        "tsPreferences", "tsConfirmations", "tsWindows", "tsTools", "tsDBExplorer", "tsSQLEditor",
        "tsSQLMonitor", "tsSQLScript", "tsQueryBuilder", "tsQBColors", "tsFonts", "tsGrids",
        "tsLocalization", "tsVisualDD", "tsVDDColors", "tsReports", "tsTable", "tsGridAdvanced"};
    // The page is created without a parent; Pages->addWidget below takes ownership of it, so the
    // stack deletes it.
    auto *page = named(new QWidget, kNames[Page]);
    auto *layout = column(page);
    auto *title = new QLabel(Title, page);
    // Adding 2 to the pointer skips the "ts" prefix, so "tsFonts" gives the label name
    // "laTitleFonts". A page name without a two-letter prefix would lose part of its name here.
    title->setObjectName(QStringLiteral("laTitle") + QString::fromLatin1(kNames[Page] + 2));
    title->setFrameShape(QFrame::Panel);
    title->setFrameShadow(QFrame::Sunken);
    title->setMinimumHeight(22);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    // With five pages already added, count() is 5 and the next page must be tsSQLEditor. The check
    // runs only in builds with assertions on; elsewhere a page out of order would silently appear
    // under the wrong tree node.
    Q_ASSERT(Pages->count() == Page);
    Pages->addWidget(page);
    return page;
}

// Creates the pages in TPage order, one block each. The locals p, l, g and sf are reused from
// block to block, so a line moved between blocks would act on another page or group. In each
// block, signals are connected after the controls their handler touches have been created.
void TfmOptions::buildPages()
{
    // 0 Preferences
    QWidget *p = addPage(tsPreferences, QStringLiteral(" Preferences"));
    // The cast relies on addPage having installed the layout through column; layout() itself
    // returns only the QLayout base, which has no addStretch or addLayout.
    QBoxLayout *l = static_cast<QBoxLayout *>(p->layout());
    addChecks(p, {{&chSplash, "chSplash", "Show splash screen at startup"},
                  {&chSaveDesktop, "chSaveDesktop", "Save desktop on disconnect"},
                  {&chDisableMultiInsts, "chDisableMultiInsts", "Disable multiple instances"},
                  {&chEncPasswords, "chEncPasswords", "Encrypted passwords"}});
    // The stretch takes up the spare height and keeps the controls packed at the top. It has to
    // come last on the page: a widget added after it would be pushed to the bottom edge.
    l->addStretch(1);

    // 1 Confirmations
    p = addPage(tsConfirmations, QStringLiteral(" Confirmations"));
    l = static_cast<QBoxLayout *>(p->layout());
    addChecks(p, {{&chObjectSave, "chObjectSave", "Confirm saving of &object (or documentation)"},
                  {&chObjectExit, "chObjectExit", "Confirm exit from &editor (if object is changed)"},
                  {&chObjectDrop, "chObjectDrop", "Confirm &dropping of object"},
                  {&chExit, "chExit", "Confirm e&xit from Tidewell"},
                  {&chSuccess, "chSuccess", "Confirm s&uccessful compilation"}});
    l->addStretch(1);

    // 2 Windows
    p = addPage(tsWindows, QStringLiteral(" Windows"));
    l = static_cast<QBoxLayout *>(p->layout());
    QGroupBox *g = group(p, "gbWinRestrict", QStringLiteral(" Windows Restrictions "));
    auto *gl = new QHBoxLayout(g);
    chWinRestrict = check(g, "chWinRestrict", QStringLiteral("Number of open editors is restricted"));
    edOpenNumber = spin(g, "edOpenNumber", 1, 100);
    laOpenNumber = label(g, "laOpenNumber", QStringLiteral("Number"), edOpenNumber);
    gl->addWidget(chWinRestrict, 1);
    gl->addWidget(laOpenNumber);
    gl->addWidget(edOpenNumber);
    l->addWidget(g);
    rgZoom = radios(p, "rgZoom", QStringLiteral(" Zoom Options "),
                    {QStringLiteral("Full screen"), QStringLiteral("Restricted By Main Form"),
                     QStringLiteral("Restricted By Main Form and DB Explorer")});
    l->addWidget(rgZoom);
    rgEnvStyle = radios(p, "rgEnvStyle", QStringLiteral(" Environment Style "),
                        {QStringLiteral("Main window with child windows inside it"), QStringLiteral("Floating windows")});
    l->addWidget(rgEnvStyle);
    l->addStretch(1);
    connect(chWinRestrict, &QCheckBox::toggled, this, [this] { chWinRestrictClick(); });
    connect(rgEnvStyle, &TRadioGroup::ItemIndexChanged, this, [this] { rgEnvStyleClick(); });

    // 3 Tools
    p = addPage(tsTools, QStringLiteral(" Tools"));
    l = static_cast<QBoxLayout *>(p->layout());
    rgControlTBCreateNew = radios(p, "rgControlTBCreateNew", QStringLiteral(" Control Toolbar Buttons Action "),
                                  {QStringLiteral("Create new object"), QStringLiteral("Show last object")});
    l->addWidget(rgControlTBCreateNew);
    g = group(p, "gbTransactConfirm", QStringLiteral(" Transaction confirmation "));
    auto *tg = new QGridLayout(g);
    chDisableTransactConfirm = check(g, "chDisableTransactConfirm", QStringLiteral("Disable transaction confirmation"));
    cbDefAction = list(g, "cbDefAction", {QStringLiteral("Commit"), QStringLiteral("Rollback")});
    laDefAction = label(g, "laDefAction", QStringLiteral("Default action"), cbDefAction);
    tg->addWidget(chDisableTransactConfirm, 0, 0, 1, 2);
    tg->addWidget(laDefAction, 1, 0);
    tg->addWidget(cbDefAction, 1, 1);
    l->addWidget(g);
    chShowConnectedDBs = check(p, "chShowConnectedDBs", QStringLiteral("Show only connected databases in drop-down menu"));
    chAllowParams = check(p, "chAllowParams", QStringLiteral("Allow using of parameters in query text"));
    l->addWidget(chShowConnectedDBs);
    l->addWidget(chAllowParams);
    l->addStretch(1);
    // The three boxes share one handler, which reads only chDisableTransactConfirm. Toggling
    // either of the others just recomputes the same state.
    for (QCheckBox *c : {chDisableTransactConfirm, chShowConnectedDBs, chAllowParams})
        connect(c, &QCheckBox::toggled, this, [this] { chDisableTransactConfirmChange(); });

    // 4 DB Explorer
    p = addPage(tsDBExplorer, QStringLiteral(" Tools: DB Explorer"));
    l = static_cast<QBoxLayout *>(p->layout());
    rgTablesDetails = radios(p, "rgTablesDetails", QStringLiteral(" Tables' Details in SQL Assistant "),
                             {QStringLiteral("Fields"), QStringLiteral("Indices"), QStringLiteral("Table Status")});
    l->addWidget(rgTablesDetails);
    chShowHost = check(p, "chShowHost", QStringLiteral("Show hosts in DB Explorer"));
    chShowTblSubobjs = check(p, "chShowTblSubobjs", QStringLiteral("Show table subobjects"));
    l->addWidget(chShowHost);
    l->addWidget(chShowTblSubobjs);
    edRecentCount = spin(p, "edRecentCount", 0, 100);
    auto *row = new QHBoxLayout;
    row->addWidget(label(p, "laRecentCount", QStringLiteral("Recent objects count"), edRecentCount));
    row->addWidget(edRecentCount);
    row->addStretch(1);
    l->addLayout(row);
    l->addStretch(1);

    // 5 SQL Editor
    p = addPage(tsSQLEditor, QStringLiteral(" Tools: SQL Editor"));
    l = static_cast<QBoxLayout *>(p->layout());
    addChecks(p, {{&chFetchAll, "chFetchAll", "&Fetch all"},
                  {&chExplainQuery, "chExplainQuery", "&Explain query"},
                  {&chShowResult, "chShowResult", "&Show result for each query"}});
    l->addStretch(1);

    // 6 SQL Monitor
    p = addPage(tsSQLMonitor, QStringLiteral(" Tools: SQL Monitor"));
    l = static_cast<QBoxLayout *>(p->layout());
    g = group(p, "gbOperations", QStringLiteral(" Operations "));
    auto *og = new QGridLayout(g);
    chSMConnect = check(g, "chSMConnect", QStringLiteral("Connect"));
    chSMDiscnnect = check(g, "chSMDiscnnect", QStringLiteral("Disconnect"));
    chSMTransStart = check(g, "chSMTransStart", QStringLiteral("Start of Transaction"));
    chSMCommit = check(g, "chSMCommit", QStringLiteral("Commit"));
    chSMRollback = check(g, "chSMRollback", QStringLiteral("Rollback"));
    chSMShow = check(g, "chSMShow", QStringLiteral("Show Objects"));
    chSMExecute = check(g, "chSMExecute", QStringLiteral("Execute Query"));
    // Fills the grid column by column, four boxes to a column. Indexes 0 to 3 (Connect to Commit)
    // go down column 0; index 4, Rollback, lands at row 0, column 1, and index 6, Execute Query,
    // at row 2, column 1.
    int i = 0;
    for (QCheckBox *c : {chSMConnect, chSMDiscnnect, chSMTransStart, chSMCommit, chSMRollback, chSMShow, chSMExecute}) {
        og->addWidget(c, i % 4, i / 4);
        ++i;
    }
    l->addWidget(g);
    chSMShowTime = check(p, "chSMShowTime", QStringLiteral("Show time of operation"));
    l->addWidget(chSMShowTime);
    g = group(p, "gbSQLLog", QStringLiteral(" SQL Log "));
    auto *lg = new QGridLayout(g);
    chLogSQLEvents = check(g, "chLogSQLEvents", QStringLiteral("Log SQL Monitor events to file"));
    edSQLLog = named(new QLineEdit(g), "edSQLLog");
    buSQLLog = named(new QToolButton(g), "buSQLLog");
    buSQLLog->setText(QStringLiteral("..."));
    chClearSQLLog = check(g, "chClearSQLLog", QStringLiteral("Clear log file when it is greater than (KB)"));
    edSQLLogLimit = spin(g, "edSQLLogLimit", 1, INT_MAX);
    lg->addWidget(chLogSQLEvents, 0, 0, 1, 2);
    lg->addWidget(edSQLLog, 1, 0);
    lg->addWidget(buSQLLog, 1, 1);
    lg->addWidget(chClearSQLLog, 2, 0);
    lg->addWidget(edSQLLogLimit, 2, 1);
    l->addWidget(g);
    l->addStretch(1);
    // Both boxes lead to the same handler because the size limit field depends on the two of them
    // together.
    connect(chLogSQLEvents, &QCheckBox::toggled, this, [this] { chLogSQLEventsChange(); });
    connect(chClearSQLLog, &QCheckBox::toggled, this, [this] { chLogSQLEventsChange(); });
    connect(buSQLLog, &QToolButton::clicked, this, [this] { browseSQLLog(); });

    // 7 SQL Script
    p = addPage(tsSQLScript, QStringLiteral(" Tools: SQL Script"));
    l = static_cast<QBoxLayout *>(p->layout());
    addChecks(p, {{&chAbortOnError, "chAbortOnError", "A&bort Script on Error"},
                  {&chRollbackOnAbort, "chRollbackOnAbort", "&Rollback on Abort"}});
    l->addStretch(1);
    connect(chAbortOnError, &QCheckBox::toggled, this, [this] { chAbortOnErrorClick(); });

    // 8 Query Builder
    p = addPage(tsQueryBuilder, QStringLiteral(" Tools: Query Builder"));
    l = static_cast<QBoxLayout *>(p->layout());
    auto *qbRow = new QHBoxLayout;
    g = group(p, "gbGeneral", QStringLiteral(" General Options "));
    auto *gv = new QVBoxLayout(g);
    chRowSelect = check(g, "chRowSelect", QStringLiteral("Select condition row"));
    chDragFieldName = check(g, "chDragFieldName", QStringLiteral("Drag field name"));
    chHideSelection = check(g, "chHideSelection", QStringLiteral("Hide selection when inactive"));
    chShowFieldTypes = check(g, "chShowFieldTypes", QStringLiteral("Show field types"));
    for (QWidget *w : std::initializer_list<QWidget *>{chRowSelect, chDragFieldName, chHideSelection, chShowFieldTypes})
        gv->addWidget(w);
    qbRow->addWidget(g);
    g = group(p, "gbVisibleTabs", QStringLiteral(" Visible Tabs "));
    gv = new QVBoxLayout(g);
    chCriterions = check(g, "chCriterions", QStringLiteral("Criteria"));
    chSelection = check(g, "chSelection", QStringLiteral("Selection"));
    chGroupCriterions = check(g, "chGroupCriterions", QStringLiteral("Group Criteria"));
    chSorting = check(g, "chSorting", QStringLiteral("Sorting"));
    for (QWidget *w : std::initializer_list<QWidget *>{chCriterions, chSelection, chGroupCriterions, chSorting})
        gv->addWidget(w);
    qbRow->addWidget(g);
    l->addLayout(qbRow);
    g = group(p, "gbStyle", QStringLiteral(" Style "));
    auto *sf = new QFormLayout(g);
    cbConditionButton = list(g, "cbConditionButton", {QStringLiteral("3D-look"), QStringLiteral("Flat"), QStringLiteral("Raised")});
    sf->addRow(label(g, "laConditionButton", QStringLiteral("Condition button style"), cbConditionButton), cbConditionButton);
    // The same list fills cbObjBorder on the Visual Database Designer page further down, so
    // changing an entry or its position affects both combo boxes.
    const QStringList borders{QStringLiteral("Bump"), QStringLiteral("Etched"), QStringLiteral("Raised"), QStringLiteral("Sunken")};
    cbObjectBorderKind = list(g, "cbObjectBorderKind", borders);
    sf->addRow(label(g, "laObjectBorderKind", QStringLiteral("Object border kind"), cbObjectBorderKind), cbObjectBorderKind);
    chFlatObjects = check(g, "chFlatObjects", QStringLiteral("Flat objects"));
    chFlatObjectButtons = check(g, "chFlatObjectButtons", QStringLiteral("Flat object's buttons"));
    sf->addRow(chFlatObjects);
    sf->addRow(chFlatObjectButtons);
    l->addWidget(g);
    g = group(p, "gbScriptFormat", QStringLiteral(" Script Format "));
    sf = new QFormLayout(g);
    const QStringList formats{QStringLiteral("As is"), QStringLiteral("Uppercase"), QStringLiteral("Lowercase"),
                              QStringLiteral("First upper")};
    // Keywords and functions offer the same choices in the same order, so an index means the same
    // format in either box.
    cbKeywordsFormat = list(g, "cbKeywordsFormat", formats);
    cbFunctionsFormat = list(g, "cbFunctionsFormat", formats);
    sf->addRow(label(g, "laKeywordsFormat", QStringLiteral("Keywords format"), cbKeywordsFormat), cbKeywordsFormat);
    sf->addRow(label(g, "laFunctionsFormat", QStringLiteral("Functions format"), cbFunctionsFormat), cbFunctionsFormat);
    l->addWidget(g);
    l->addStretch(1);

    // Builds a whole colour page from a table of boxes: member address, object name and caption.
    // Each call adds a page to the stack, so the two calls must stand at their places in TPage
    // order, positions 9 and 14.
    const auto palette = [this](TPage Page, const QString &Title,
                                std::initializer_list<std::tuple<TColorPaintBox **, const char *, const char *>> Boxes) {
        QWidget *page = addPage(Page, Title);
        auto *form = new QFormLayout;
        for (const auto &[box, name, caption] : Boxes) {
            *box = named(new TColorPaintBox(page), name);
            (*box)->ColorDialog = dlgColors;
            (*box)->setFixedSize(60, 20);
            // The label's name comes from the colour box's by swapping the first two letters:
            // "pxFieldText" becomes "laFieldText". The names in the table therefore need the
            // two-letter prefix.
            QString labelName = QString::fromLatin1(name);
            labelName.replace(0, 2, QStringLiteral("la"));
            auto *l = new QLabel(QString::fromLatin1(caption), page);
            l->setObjectName(labelName);
            form->addRow(l, *box);
        }
        static_cast<QBoxLayout *>(page->layout())->addLayout(form);
        static_cast<QBoxLayout *>(page->layout())->addStretch(1);
    };

    // 9 Query Builder: Color Palette
    palette(tsQBColors, QStringLiteral(" Tools: Query Builder: Color Palette"),
            {{&pxActiveCondition, "pxActiveCondition", "Active condition row"},
             {&pxConditionText, "pxConditionText", "Condition text"},
             {&pxConditionItemText, "pxConditionItemText", "Condition item text"},
             {&pxTableClient, "pxTableClient", "Table client area"},
             {&pxActiveCaption, "pxActiveCaption", "Active table caption"},
             {&pxInactiveCaption, "pxInactiveCaption", "Inactive table caption"},
             {&pxFieldText, "pxFieldText", "Field text"},
             {&pxSelectedFieldText, "pxSelectedFieldText", "Selected field text"}});

    // 10 Fonts
    p = addPage(tsFonts, QStringLiteral(" Fonts"));
    l = static_cast<QBoxLayout *>(p->layout());
    sf = new QFormLayout;
    cbFonts = named(new QFontComboBox(p), "cbFonts");
    cbFontSize = list(p, "cbFontSize", {QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("11"),
                                        QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"),
                                        QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("22"),
                                        QStringLiteral("26")});
    // Being editable, the box accepts sizes outside the list, but also text that is no number at
    // all; cbFontSizeChange has to cope with that.
    cbFontSize->setEditable(true);
    sf->addRow(label(p, "laFonts", QStringLiteral("System Font Name"), cbFonts), cbFonts);
    sf->addRow(label(p, "laFontSize", QStringLiteral("System Font Size"), cbFontSize), cbFontSize);
    l->addLayout(sf);
    paFontSample = named(new QLabel(QStringLiteral("Sample Text 12345"), p), "paFontSample");
    paFontSample->setFrameShape(QFrame::Panel);
    paFontSample->setFrameShadow(QFrame::Sunken);
    paFontSample->setAlignment(Qt::AlignCenter);
    paFontSample->setMinimumHeight(60);
    // The sample shows the chosen font, not the environment's.
    paFontSample->setProperty("Tag", 2147483647);
    l->addWidget(paFontSample);
    l->addStretch(1);
    // Connected only now because both handlers use paFontSample, and filling the size list above
    // already changes the combo box's current text. Connected earlier, the handler would run
    // before the sample label existed.
    connect(cbFonts, &QFontComboBox::currentFontChanged, this, [this] { cbFontsChange(); });
    connect(cbFontSize, &QComboBox::currentTextChanged, this, [this] { cbFontSizeChange(); });

    // 11 Grid
    p = addPage(tsGrids, QStringLiteral(" Grid"));
    l = static_cast<QBoxLayout *>(p->layout());
    auto *gridTop = new QHBoxLayout;
    g = group(p, "gbDisplayFormats", QStringLiteral(" Display Formats "));
    sf = new QFormLayout(g);
    // Captures g and sf by reference and uses whatever they point to at the time of the call. All
    // calls must come before g and sf are reassigned for the Colors group below, or the combo
    // boxes would land in the wrong group.
    const auto mask = [&](QComboBox *&Combo, const char *Name, const char *LabelName, const char *Caption) {
        Combo = named(new QComboBox(g), Name);
        Combo->setEditable(true);
        Combo->setMinimumWidth(130);
        sf->addRow(label(g, LabelName, QString::fromLatin1(Caption), Combo), Combo);
    };
    mask(cbIntMask, "cbIntMask", "laIntMask", "Integer Fields");
    mask(cbFltMask, "cbFltMask", "laFltMask", "Float Fields");
    mask(cbDateTimeMask, "cbDateTimeMask", "laDateTimeMask", "DateTime Fields");
    mask(cbDateMask, "cbDateMask", "laDateMask", "Date Fields");
    mask(cbTimeMask, "cbTimeMask", "laTimeMask", "Time Fields");
    gridTop->addWidget(g);
    auto *gridRight = new QVBoxLayout;
    g = group(p, "gbColors", QStringLiteral(" Colors "));
    sf = new QFormLayout(g);
    cbRowColor = named(new TColorComboBox(g), "cbRowColor");
    cbGridColor = named(new TColorComboBox(g), "cbGridColor");
    cbStripyColor = named(new TColorComboBox(g), "cbStripyColor");
    sf->addRow(label(g, "laRowColor", QStringLiteral("Row"), cbRowColor), cbRowColor);
    sf->addRow(label(g, "laGridColor", QStringLiteral("Grid"), cbGridColor), cbGridColor);
    sf->addRow(label(g, "laStripyColor", QStringLiteral("Stripes"), cbStripyColor), cbStripyColor);
    gridRight->addWidget(g);
    g = group(p, "gbNullValues", QStringLiteral(" NULL Values "));
    sf = new QFormLayout(g);
    edNullText = named(new QLineEdit(g), "edNullText");
    cbNullColor = named(new TColorComboBox(g), "cbNullColor");
    sf->addRow(label(g, "laNullText", QStringLiteral("Text"), edNullText), edNullText);
    sf->addRow(label(g, "laNullColor", QStringLiteral("Font Color"), cbNullColor), cbNullColor);
    gridRight->addWidget(g);
    gridTop->addLayout(gridRight);
    l->addLayout(gridTop);
    auto *gridBottom = new QHBoxLayout;
    g = group(p, "gbLimit", QStringLiteral(" LIMIT "));
    auto *limit = new QGridLayout(g);
    edLimit = spin(g, "edLimit", 1, INT_MAX);
    chSelectAll = check(g, "chSelectAll", QStringLiteral("Select all records"));
    limit->addWidget(label(g, "laLimit", QStringLiteral("Records"), edLimit), 0, 0);
    limit->addWidget(edLimit, 0, 1);
    limit->addWidget(chSelectAll, 1, 0, 1, 2);
    edStrFldWidth = spin(g, "edStrFldWidth", 0, 5000);
    limit->addWidget(label(g, "laStrFldWidth", QStringLiteral("String Fields Width (chars)"), edStrFldWidth), 2, 0);
    limit->addWidget(edStrFldWidth, 2, 1);
    limit->setRowStretch(3, 1);
    gridBottom->addWidget(g);
    g = group(p, "gbGridOptions", QStringLiteral(" Options "));
    gv = new QVBoxLayout(g);
    chStripy = check(g, "chStripy", QStringLiteral("Striped &Grids"));
    chFitColumns = check(g, "chFitColumns", QStringLiteral("Autofit columns"));
    chSaveGridView = check(g, "chSaveGridView", QStringLiteral("Save grid view"));
    chUseCtrlInc = check(g, "chUseCtrlInc", QStringLiteral("Use Ctrl+Up to increase spin values"));
    chImmediateEditor = check(g, "chImmediateEditor", QStringLiteral("Show editor immediately"));
    chAutoSearch = check(g, "chAutoSearch", QStringLiteral("Enable auto search in grid"));
    chRowMultiSelect = check(g, "chRowMultiSelect", QStringLiteral("Row multi-selection"));
    for (QWidget *w : std::initializer_list<QWidget *>{chStripy, chFitColumns, chSaveGridView, chUseCtrlInc, chImmediateEditor, chAutoSearch, chRowMultiSelect})
        gv->addWidget(w);
    gridBottom->addWidget(g, 1);
    l->addLayout(gridBottom);
    l->addStretch(1);
    connect(chSelectAll, &QCheckBox::toggled, this, [this] { chSelectAllChange(); });
    // Six boxes share the handler, but it reads only chFitColumns and chSaveGridView. chStripy is
    // left out, as no other control here depends on it.
    for (QCheckBox *c : {chFitColumns, chSaveGridView, chUseCtrlInc, chImmediateEditor, chAutoSearch, chRowMultiSelect})
        connect(c, &QCheckBox::toggled, this, [this] { chFitColumnsChange(); });

    // 12 Localization
    p = addPage(tsLocalization, QStringLiteral(" Localization"));
    // The frame is given the address of the localization settings within AppSettings, not a copy,
    // so that object has to outlive the frame. Where the global data module does not exist, the
    // language source passed is null.
    frLocalization = new TfrLocalization(&AppSettings().Preferences.Environment.Localization,
                                         dmGlobal ? dmGlobal->LangSource : nullptr, p);
    frLocalization->setObjectName(QStringLiteral("frLocalization"));
    // The stretch factor of 1 lets the frame fill the rest of the page, which is why this page has
    // no closing addStretch.
    static_cast<QBoxLayout *>(p->layout())->addWidget(frLocalization, 1);

    // 13 Visual Database Designer
    p = addPage(tsVisualDD, QStringLiteral(" Tools: Visual Database Designer"));
    l = static_cast<QBoxLayout *>(p->layout());
    row = new QHBoxLayout;
    cbObjBorder = list(p, "cbObjBorder", borders);
    row->addWidget(label(p, "laObjBorder", QStringLiteral("Object border kind"), cbObjBorder));
    row->addWidget(cbObjBorder);
    row->addStretch(1);
    l->addLayout(row);
    addChecks(p, {{&chHideSelect, "chHideSelect", "Hide selection when inactive"},
                  {&chFlatBtns, "chFlatBtns", "Flat object's buttons"},
                  {&chDragFldName, "chDragFldName", "Drag field name"},
                  {&chShowGrid, "chShowGrid", "Show grid in objects"},
                  {&chFlatObjs, "chFlatObjs", "Flat objects"},
                  {&chShowIcons, "chShowIcons", "Show field icons"}});
    l->addStretch(1);

    // 14 Visual Database Designer: Color Palette
    palette(tsVDDColors, QStringLiteral(" Tools: Visual Database Designer: Color Palette"),
            {{&pxWorkArea, "pxWorkArea", "Work area"},
             {&pxDefLink, "pxDefLink", "Default link"},
             {&pxTableCaption, "pxTableCaption", "Table caption"},
             {&pxSelectedTableCaption, "pxSelectedTableCaption", "Selected table caption"},
             {&pxFieldArea, "pxFieldArea", "Field area"},
             {&pxSelectedFieldArea, "pxSelectedFieldArea", "Selected field area"},
             {&pxTableText, "pxTableText", "Table caption text"},
             {&pxSelectedTableText, "pxSelectedTableText", "Selected table caption text"},
             {&pxField, "pxField", "Field text"},
             {&pxSelectedField, "pxSelectedField", "Selected field text"}});

    // 15 Reports
    p = addPage(tsReports, QStringLiteral(" Tools: Reports"));
    l = static_cast<QBoxLayout *>(p->layout());
    raPaperSize = radios(p, "raPaperSize", QStringLiteral(" Default Paper Size "),
                         {QStringLiteral("A4 (210 x 297 mm)"), QStringLiteral("Letter (8 1/2 x 11 in)")});
    l->addWidget(raPaperSize);
    l->addStretch(1);

    // 16 Table
    p = addPage(tsTable, QStringLiteral(" Tools: Table"));
    l = static_cast<QBoxLayout *>(p->layout());
    addChecks(p, {{&chOpenFieldsTab, "chOpenFieldsTab", "Always Open the Fields Tab"},
                  {&chShowObjExplorer, "chShowObjExplorer", "Show Object Explorer"},
                  {&chDoNotRecCount, "chDoNotRecCount", "Do not retrieve record count for a table"}});
    l->addStretch(1);

    // 17 Grid: Advanced
    p = addPage(tsGridAdvanced, QStringLiteral(" Grid: Advanced"));
    l = static_cast<QBoxLayout *>(p->layout());
    rgFetchFunction = radios(p, "rgFetchFunction", QStringLiteral(" Data retrieving method "),
                             {QStringLiteral("Retrieve a complete result set to the client"),
                              QStringLiteral("Initiate a row-by-row result set retrieval")});
    l->addWidget(rgFetchFunction);
    chSharedConnection = check(p, "chSharedConnection", QStringLiteral("Use shared connection for each data view within a database"));
    l->addWidget(chSharedConnection);
    l->addStretch(1);
}

// Clears the tree first, so it can run again without doubling the nodes. The tree's order is free
// to differ from the stack's: Advanced sits under Grid, before Localization, although its page is
// the last in the stack. What ties a node to its page is the stored number, not its position.
void TfmOptions::buildTree()
{
    tlOptions->clear();
    // A null Parent makes a top-level node. The text is looked up by Key with Default passed
    // alongside; both palette nodes use the key "sColorPalette" and are told apart by their page
    // numbers alone.
    const auto node = [this](QTreeWidgetItem *Parent, const char *Key, const char *Default, TPage Page) {
        auto *item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(tlOptions);
        item->setText(0, GetLocalizedMessage(QLatin1String(Key), QLatin1String(Default)));
        item->setData(0, kPageRole, int(Page));
        return item;
    };
    node(nullptr, "sPreferences", "Preferences", tsPreferences);
    node(nullptr, "sConfirmations", "Confirmations", tsConfirmations);
    node(nullptr, "sWindows", "Windows", tsWindows);
    QTreeWidgetItem *tools = node(nullptr, "sTools", "Tools", tsTools);
    node(tools, "sDBExplorer", "DB Explorer", tsDBExplorer);
    node(tools, "sSQLEditor", "SQL Editor", tsSQLEditor);
    node(tools, "sSQLMonitor", "SQL Monitor", tsSQLMonitor);
    node(tools, "sSQLScript", "SQL Script", tsSQLScript);
    QTreeWidgetItem *qb = node(tools, "sQueryBuilder", "Query Builder", tsQueryBuilder);
    node(qb, "sColorPalette", "Color Palette", tsQBColors);
    QTreeWidgetItem *vdd = node(tools, "sVisualDD", "Visual Database Designer", tsVisualDD);
    node(vdd, "sColorPalette", "Color Palette", tsVDDColors);
    node(tools, "sReports", "Reports", tsReports);
    node(tools, "sTable", "Table", tsTable);
    node(nullptr, "sFonts", "Fonts", tsFonts);
    QTreeWidgetItem *grid = node(nullptr, "sGrid", "Grid", tsGrids);
    node(grid, "sAdvanced", "Advanced", tsGridAdvanced);
    node(nullptr, "sLocalization", "Localization", tsLocalization);
    tools->setExpanded(true);
    grid->setExpanded(true);
    // Selecting the first node already raises its page through the connection made in the
    // constructor. The direct call below gives the same page without depending on that signal.
    tlOptions->setCurrentItem(tlOptions->topLevelItem(0));
    Pages->setCurrentIndex(tsPreferences);
}

// Searches depth first, testing a node before its children. For tsQBColors it passes Preferences,
// Confirmations, Windows, Tools, DB Explorer, SQL Editor, SQL Monitor, SQL Script and Query
// Builder before reaching Color Palette. The lambda is held in a std::function so that it can call
// itself. The result is null if no node carries the number, which is so for every page until
// buildTree has run.
QTreeWidgetItem *TfmOptions::PageNode(int Page) const
{
    // Top nodes in order, descending into nodes with children.
    std::function<QTreeWidgetItem *(QTreeWidgetItem *)> find = [&](QTreeWidgetItem *Node) -> QTreeWidgetItem * {
        if (Node->data(0, kPageRole).toInt() == Page)
            return Node;
        for (int i = 0; i < Node->childCount(); ++i)
            if (QTreeWidgetItem *found = find(Node->child(i)))
                return found;
        return nullptr;
    };
    for (int i = 0; i < tlOptions->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *found = find(tlOptions->topLevelItem(i)))
            return found;
    return nullptr;
}

// Goes through the tree rather than setting the stack index, so the highlighted node and the
// visible page stay together. A number without a node changes nothing. It works only after
// FormCreate, because before that the tree is empty.
void TfmOptions::FocusPage(int Page)
{
    if (QTreeWidgetItem *node = PageNode(Page))
        tlOptions->setCurrentItem(node);
}

void TfmOptions::FormCreate()
{
    // The base class step runs first, then the tree is built; the pages its nodes refer to already
    // exist from the constructor.
    TfmDialog::FormCreate();
    buildTree();
}

void TfmOptions::FormShow()
{
    TfmDialog::FormShow();
    // Runs after the base class step each time FormShow is called. Boxes whose state changes here
    // emit toggled, so the handlers below adjust their dependent controls as a result.
    LoadControls();
}

// ---- dependent controls ----

void TfmOptions::chWinRestrictClick()
{
    edOpenNumber->setEnabled(chWinRestrict->isChecked());
    laOpenNumber->setEnabled(chWinRestrict->isChecked());
}

// Index 1 is "Floating windows", the second entry given to rgEnvStyle in buildPages; reordering
// those entries would reverse this test. Index 0, or no selection, disables the zoom choice.
void TfmOptions::rgEnvStyleClick()
{
    // Zooming concerns the floating windows only.
    rgZoom->setEnabled(rgEnvStyle->ItemIndex() == 1);
}

// The default action can be chosen only while the confirmation is switched off. Disabling the
// combo box leaves its selection untouched.
void TfmOptions::chDisableTransactConfirmChange()
{
    laDefAction->setEnabled(chDisableTransactConfirm->isChecked());
    cbDefAction->setEnabled(chDisableTransactConfirm->isChecked());
}

// The limit field needs both ticks. With logging off and clearing ticked, everything below is
// greyed but the clearing tick is kept, so switching logging back on enables the limit field again
// at once.
void TfmOptions::chLogSQLEventsChange()
{
    const bool logging = chLogSQLEvents->isChecked();
    edSQLLog->setEnabled(logging);
    buSQLLog->setEnabled(logging);
    chClearSQLLog->setEnabled(logging);
    edSQLLogLimit->setEnabled(logging && chClearSQLLog->isChecked());
}

void TfmOptions::chAbortOnErrorClick()
{
    const bool abort = chAbortOnError->isChecked();
    chRollbackOnAbort->setEnabled(abort);
    // Unlike the SQL log options, the dependent box is cleared as well as disabled, so a rollback
    // can't stay ticked without abort. Ticking abort again enables the box but does not bring the
    // earlier tick back.
    if (!abort)
        chRollbackOnAbort->setChecked(false);
}

void TfmOptions::chSelectAllChange()
{
    // Only the field's availability changes; the number stays in it and is there again once
    // "Select all records" is unticked.
    edLimit->setEnabled(!chSelectAll->isChecked());
}

void TfmOptions::chFitColumnsChange()
{
    // Fitted columns and a saved grid layout exclude each other.
    chSaveGridView->setEnabled(!chFitColumns->isChecked());
    // The pair works both ways: with neither ticked both are available, ticking one greys the
    // other, and unticking it frees the other again. Enabling does not emit toggled, so the
    // handler does not call itself.
    chFitColumns->setEnabled(!chSaveGridView->isChecked());
}

void TfmOptions::cbFontsChange()
{
    // Starts from the sample's present font and replaces just the family, so the size set by
    // cbFontSizeChange survives. That handler does the reverse and keeps the family.
    QFont f = paFontSample->font();
    f.setFamily(cbFonts->currentFont().family());
    paFontSample->setFont(f);
}

void TfmOptions::cbFontSizeChange()
{
    bool ok = false;
    // Runs at each keystroke, so half-typed text is normal: typing "14" first shows size 1, then
    // 14. Empty text, "abc" or "12.5" fails to convert, and "0" or "-3" is refused by the test
    // below since a point size must be above zero; the sample then keeps its last size.
    const int size = cbFontSize->currentText().trimmed().toInt(&ok);
    QFont f = paFontSample->font();
    if (ok && size > 0)
        f.setPointSize(size);
    paFontSample->setFont(f);
}

// Lets the user pick the log file and puts the path into edSQLLog; nothing is created or written
// here. Cancelling leaves the field as it was.
void TfmOptions::browseSQLLog()
{
    QFileDialog dialog(this);
    // Save mode allows a name that does not exist yet, which an open dialog for existing files
    // would refuse. With the default suffix, a name typed as "monitor" comes back as
    // "monitor.sql".
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    dialog.setNameFilters({QStringLiteral("Script files (*.sql)"), QStringLiteral("All files (*)")});
    if (!edSQLLog->text().isEmpty())
        dialog.selectFile(edSQLLog->text());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        edSQLLog->setText(dialog.selectedFiles().constFirst());
}
