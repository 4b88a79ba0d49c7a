/*
 * Builds the pages on which the options of an export are chosen and keeps their controls in step
 * with one record, Settings. The bind helpers register, under the address of a field, a function
 * that shows it, and connect the control's signal to a write of that field. They show with signals
 * blocked, so a value put into a control does not come back as a user's change. The constructor
 * builds the pages first and then calls ShowAll, which runs the registered functions. Fields are
 * known by address, so they must stay where they are as long as the controls can signal.
 */
#include "export/ExportFPages.h"

#include "export/ExportXLSPage.h"
#include "export/ZorbexCommon.h"
#include "kit/SoGrids.h"
#include "platform/classes/RadioGroup.h"
#include "platform/classes/TextEncodings.h"
#include "shell/RegControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

using exportf::Named;

namespace {
// Makes an empty page without a parent. It is owned by nobody until a tab widget or a window takes
// it.
QWidget *Page(const char *Name)
{
    return Named(new QWidget, Name);
}

// The range is set before a caller connects or binds the box, so the limits cannot cause a write
// to the record.
QSpinBox *Spin(QWidget *Parent, const char *Name, int Min, int Max)
{
    auto *s = Named(new QSpinBox(Parent), Name);
    s->setRange(Min, Max);
    return s;
}

// The position in this list is the item index in rgExportType, so a new order changes what an
// index means.
const char *const kTargets[] = {"MS Excel", "MS Access", "MS Word", "RTF", "HTML", "PDF", "Text File",
                                "CSV File", "DIF File", "SYLK File", "LaTeX", "XML", "DBF", "Windows Clipboard"};
} // namespace

// Settings is filled before the body runs, as the build methods bind references to its fields.
// ShowAll has to come last: it touches controls of the HTML and PDF pages, which must exist by
// then.
TExportPages::TExportPages(const TAppSettings &App, QObject *Parent)
    : QObject(Parent), Settings(NewExportSettings(App)), m_app(App)
{
    buildExportType();
    buildFormats();
    buildCaptions();
    buildXMLASCII();
    buildXLS();
    buildRTF();
    buildHTML();
    buildPDF();
    // Only the outermost pages are listed. The tabs inside them are their children and are deleted
    // with them.
    for (QWidget *page : {tsExportType, tsFormats, tsCaptions, tsHTMLOptions, static_cast<QWidget *>(tsXLSOptions),
                          tsRTFOptions, tsXMLOptions, tsASCIIOptions, tsPDFOptions})
        m_pages << page;
    ShowAll();
}

// The list holds QPointers, which turn null when a window has already destroyed its pages, so no
// page is deleted twice. A page that still has a parent is left to that parent.
TExportPages::~TExportPages()
{
    // The pages are parentless until a window takes them; those it did not take go with us.
    for (const QPointer<QWidget> &page : std::as_const(m_pages))
        if (page && !page->parent())
            delete page;
}

// ---- write operations -------------------------------------------------------------------------

void TExportPages::Show(const void *Field)
{
    // Looks up the show function by the field's address. A field for which none was registered is
    // passed over without a word, so forgetting onShow shows up only as a control that does not
    // follow the record.
    const auto it = m_show.constFind(Field);
    if (it != m_show.constEnd())
        it.value()();
}

// Brings the controls to the state of the record. The show functions run in the order of the
// container, not of registration, so none of them may count on another having run. The PDF lengths
// have no entry in it and are shown by the separate call.
void TExportPages::ShowAll()
{
    for (const auto &show : std::as_const(m_show))
        show();
    ShowPDFLengths();
    UpdateHTMLMultiFile();
}

// There is one function for each address: a second registration replaces the first. Two controls
// bound to the same field would leave the earlier one without updates, and a caller that wants to
// add to a function must fetch it first and call it from the new one, as buildHTML does.
void TExportPages::onShow(const void *Field, std::function<void()> ShowIt)
{
    m_show.insert(Field, std::move(ShowIt));
}

// Both functions keep a reference to Field beyond this call, so it must be a field of Settings or
// of something that lives as long, never a local variable. The same holds for the other bind
// helpers.
void TExportPages::bindCheck(QCheckBox *Box, bool &Field)
{
    onShow(&Field, [Box, &Field] {
        // Without the block, setChecked would emit toggled and the shown value would be written to
        // the record again.
        const QSignalBlocker block(Box);
        Box->setChecked(Field);
    });
    connect(Box, &QCheckBox::toggled, this, [this, &Field](bool On) { Write(Field, On); });
}

void TExportPages::bindText(QLineEdit *Edit, QString &Field)
{
    onShow(&Field, [Edit, &Field] {
        // Setting an equal text would still move the cursor to the end and clear the undo history.
        // Since the field is written on each key, showing it again while the user types in the
        // middle of a word must leave the edit alone.
        if (Edit->text() == Field)
            return;
        const QSignalBlocker block(Edit);
        Edit->setText(Field);
    });
    connect(Edit, &QLineEdit::textChanged, this, [this, &Field](const QString &Text) { Write(Field, Text); });
}

// Serves both kinds of spin box: T is int for QSpinBox and double for QDoubleSpinBox, the same
// type the box's valueChanged signal carries.
template <class Box, class T>
void TExportPages::bindNumber(Box *Spin, T &Field)
{
    onShow(&Field, [Spin, &Field] {
        // A value outside the box's range is cut to it on display only, because the signal is
        // blocked. A stored cell padding of 150 in a box that ends at 100 shows as 100, and the
        // record keeps 150 until the user changes the box.
        const QSignalBlocker block(Spin);
        Spin->setValue(Field);
    });
    connect(Spin, &Box::valueChanged, this, [this, &Field](T Value) { Write(Field, Value); });
}

// An ordinary method in front of the template. The body of bindNumber is visible in this source
// only, so buildPDF, compiled separately, can bind its boxes just through this method and
// bindDouble.
void TExportPages::bindSpin(QSpinBox *Spin, int &Field)
{
    bindNumber(Spin, Field);
}

// The counterpart of bindSpin for fractions, used by the column and row spacing of the PDF page.
void TExportPages::bindDouble(QDoubleSpinBox *Spin, double &Field)
{
    bindNumber(Spin, Field);
}

void TExportPages::bindChar(QLineEdit *Edit, QChar &Field)
{
    // The record holds one character and the edit a text for it, so the two are converted by
    // CharToStr and StrToChar. The conversion waits for editingFinished: on each key it would also
    // be given texts that are only half typed.
    onShow(&Field, [Edit, &Field] {
        const QSignalBlocker block(Edit);
        Edit->setText(CharToStr(Field));
    });
    connect(Edit, &QLineEdit::editingFinished, this, [this, Edit, &Field] {
        Write(Field, StrToChar(Edit->text()));
        // A text that gives the character already stored is shown as that character too.
        Show(&Field);
    });
}

// ---- export type ------------------------------------------------------------------------------

void TExportPages::SetCodePageChoices(const QList<int> &CodePages)
{
    {
        // Clearing the box and adding its first item both change the current index. Unblocked, the
        // handler in buildExportType would write the first code page of the new list over the
        // stored one before it could be looked for.
        const QSignalBlocker block(cbCodePage);
        cbCodePage->clear();
        // The name is for the reader; the number goes along as item data, by which the entry is
        // found and written back. The order of the list is therefore free.
        for (int codePage : CodePages)
            cbCodePage->addItem(EncodingOfCodePage(codePage), codePage);
    }
    // An empty list stands for a target without a code page: label and box disappear, and the
    // stored number is kept for the next target that has one.
    laCodePage->setVisible(!CodePages.isEmpty());
    cbCodePage->setVisible(!CodePages.isEmpty());
    // A stored code page that is still offered stays. Otherwise 1252 is taken if the list has it,
    // else the first entry: with 437 stored, the list 1250, 1252 gives 1252 and the list 866, 1251
    // gives 866.
    if (!CodePages.isEmpty() && !CodePages.contains(Settings.CodePage))
        Settings.CodePage = CodePages.contains(1252) ? 1252 : CodePages.first();
    // Needed even when the number did not change, as refilling the box has lost its selection.
    Show(&Settings.CodePage);
}

// Builds the page with the target, the limits on records, the destination file and the code page.
// The controls are created and laid out first and bound at the end.
void TExportPages::buildExportType()
{
    tsExportType = Page("tsExportType");
    auto *v = new QVBoxLayout(tsExportType);
    pcExportType = Named(new QTabWidget(tsExportType), "pcExportType");
    tshExportFormats = Page("tshExportFormats");
    tshExportOptions = Page("tshExportOptions");
    pcExportType->addTab(tshExportFormats, tr("&Formats"));
    pcExportType->addTab(tshExportOptions, tr("&Options"));
    v->addWidget(pcExportType, 1);

    rgExportType = Named(new TRadioGroup(tshExportFormats), "rgExportType");
    rgExportType->setTitle(tr(" Export to  "));
    QStringList targets;
    for (const char *t : kTargets)
        targets << QString::fromLatin1(t);
    rgExportType->SetItems(targets);
    // Three columns, as the targets are many.
    delete rgExportType->layout();
    // A widget holds one layout at a time, so the grid can be installed only after the group's own
    // layout is gone. The buttons are children of the group and not of the layout, so they survive
    // its deletion.
    auto *grid = new QGridLayout(rgExportType);
    // Rounds up, so that three columns are always enough: 14 targets give 16 / 3 = 5 rows. The
    // grid fills column by column; target 5 starts the second column, and target 13 stands in row
    // 3 of the third.
    const int rows = int(targets.size() + 2) / 3;
    for (int i = 0; i < targets.size(); ++i)
        grid->addWidget(rgExportType->Button(i), i % rows, i / rows);
    rgExportType->SetItemIndex(0);
    (new QVBoxLayout(tshExportFormats))->addWidget(rgExportType);

    gbConstraints = Named(new QGroupBox(tr(" Constraints  "), tshExportOptions), "gbConstraints");
    auto *cg = new QGridLayout(gbConstraints);
    chGoToFirstRecord = Named(new QCheckBox(tr("Go to the first record"), gbConstraints), "chGoToFirstRecord");
    chExportEmpty = Named(new QCheckBox(tr("Export empty table"), gbConstraints), "chExportEmpty");
    chCurrentRecordOnly = Named(new QCheckBox(tr("Current record only"), gbConstraints), "chCurrentRecordOnly");
    edSkipRecCount = Spin(gbConstraints, "edSkipRecCount", 0, INT_MAX);
    edExportRecCount = Spin(gbConstraints, "edExportRecCount", 0, INT_MAX);
    cg->addWidget(chGoToFirstRecord, 0, 0, 1, 3);
    cg->addWidget(chExportEmpty, 1, 0, 1, 3);
    cg->addWidget(chCurrentRecordOnly, 2, 0, 1, 3);
    cg->addWidget(new QLabel(tr("Skip"), gbConstraints), 3, 0);
    cg->addWidget(edSkipRecCount, 3, 1);
    cg->addWidget(new QLabel(tr("record(s)"), gbConstraints), 3, 2);
    cg->addWidget(new QLabel(tr("Export"), gbConstraints), 4, 0);
    cg->addWidget(edExportRecCount, 4, 1);
    cg->addWidget(new QLabel(tr("record(s)"), gbConstraints), 4, 2);
    auto *ov = new QVBoxLayout(tshExportOptions);
    ov->addWidget(gbConstraints);
    ov->addStretch();

    auto *laFile = Named(new QLabel(tr("Destination file"), tsExportType), "laFileName");
    edFileName = Named(new TBrowseEdit(TBrowseEdit::TKind::FileSave, tsExportType), "edFileName");
    edFileName->DialogTitle = tr("Destination file");
    // Filter and extension start out fitting the first target, which is selected above.
    edFileName->Filter = QStringLiteral("Microsoft Excel (*.xls)|*.xls");
    edFileName->DefaultExt = QStringLiteral("XLS");
    laFile->setBuddy(edFileName);
    chShowFile = Named(new QCheckBox(tr("Open file after export"), tsExportType), "chShowFile");
    chPrintFile = Named(new QCheckBox(tr("Print file after export"), tsExportType), "chPrintFile");
    v->addWidget(laFile);
    v->addWidget(edFileName);
    auto *checks = new QHBoxLayout;
    checks->addWidget(chShowFile);
    checks->addWidget(chPrintFile);
    v->addLayout(checks);
    // The character set of the targets that cannot hold every character in one.
    laCodePage = Named(new QLabel(tr("Code page"), tsExportType), "laCodePage");
    cbCodePage = Named(new QComboBox(tsExportType), "cbCodePage");
    laCodePage->setBuddy(cbCodePage);
    // Its room stays when a target without a code page hides it: the controls above keep their
    // places whichever target is chosen.
    for (QWidget *w : std::initializer_list<QWidget *>{laCodePage, cbCodePage}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    auto *codePage = new QHBoxLayout;
    codePage->addWidget(laCodePage);
    codePage->addWidget(cbCodePage, 1);
    v->addLayout(codePage);
    // A code page missing from the list is looked up as -1, which leaves the box without a
    // selection instead of showing a wrong one.
    onShow(&Settings.CodePage, [this] {
        const QSignalBlocker block(cbCodePage);
        cbCodePage->setCurrentIndex(cbCodePage->findData(Settings.CodePage));
    });
    // The index is -1 when nothing is selected; there is no item data to store then.
    connect(cbCodePage, &QComboBox::currentIndexChanged, this, [this](int Index) {
        if (Index >= 0)
            Write(Settings.CodePage, cbCodePage->itemData(Index).toInt());
    });
    // Starts with label and box hidden. The call needs both controls, and its final Show works
    // only because the function for CodePage has been registered above.
    SetCodePageChoices({});

    bindText(edFileName, Settings.FileName);
    bindCheck(chShowFile, Settings.ShowFile);
    bindCheck(chPrintFile, Settings.PrintFile);
    bindCheck(chGoToFirstRecord, Settings.GoToFirstRecord);
    bindCheck(chExportEmpty, Settings.ExportEmpty);
    bindCheck(chCurrentRecordOnly, Settings.CurrentRecordOnly);
    bindSpin(edSkipRecCount, Settings.SkipRecCount);
    bindSpin(edExportRecCount, Settings.ExportRecCount);
    // Only the user's own changes make the proposed count a limit (writes of the record are silent).
    connect(edExportRecCount, &QSpinBox::valueChanged, this, [this] { Settings.ExportRecCountSet = true; });
}

// ---- formats ------------------------------------------------------------------------------------

void TExportPages::buildFormats()
{
    // Builds two tabs: a form of format texts bound to the record, and a grid for formats of the
    // user's own.
    tsFormats = Page("tsFormats");
    pcFormats = Named(new QTabWidget(tsFormats), "pcFormats");
    (new QVBoxLayout(tsFormats))->addWidget(pcFormats);
    tsStdFormats = Page("tsStdFormats");
    tsUserFormats = Page("tsUserFormats");
    pcFormats->addTab(tsStdFormats, tr("&Standard"));
    pcFormats->addTab(tsUserFormats, tr("&User"));

    auto *form = new QFormLayout(tsStdFormats);
    // Each row ties a control to its caption and to the text in the record. Edit points to the
    // member, since the control itself is created in the loop; a further format needs only a row
    // here besides its two members.
    const struct {
        QLineEdit **Edit;
        const char *Name;
        const char *Caption;
        QString *Field;
    } fields[] = {
        {&edIntegerFormat, "edIntegerFormat", "Integer Format", &Settings.IntegerFormat},
        {&edFloatFormat, "edFloatFormat", "Float Format", &Settings.FloatFormat},
        {&edDateFormat, "edDateFormat", "Date Format", &Settings.DateFormat},
        {&edTimeFormat, "edTimeFormat", "Time Format", &Settings.TimeFormat},
        {&edDateTimeFormat, "edDateTimeFormat", "DateTime Format", &Settings.DateTimeFormat},
        {&edCurrencyFormat, "edCurrencyFormat", "Currency Format", &Settings.CurrencyFormat},
        {&edBooleanTrue, "edBooleanTrue", "Boolean True", &Settings.BooleanTrue},
        {&edBooleanFalse, "edBooleanFalse", "Boolean False", &Settings.BooleanFalse},
        {&edNullString, "edNullString", "Null String", &Settings.NullString},
    };
    for (const auto &f : fields) {
        *f.Edit = Named(new QLineEdit(tsStdFormats), f.Name);
        form->addRow(tr(f.Caption), *f.Edit);
        bindText(*f.Edit, *f.Field);
    }
    laFormatRefusal = Named(new QLabel(tsFormats), "laFormatRefusal");
    laFormatRefusal->setWordWrap(true);
    laFormatRefusal->hide();
    // The layout is the one the tab widget was put into, so the message stands below the tabs and
    // stays in view whichever of them is open.
    tsFormats->layout()->addWidget(laFormatRefusal);
    // These connections are made after bindText made its own, and Qt calls handlers in the order
    // of connection: the record already holds the new text when ShowFormatRefusal runs.
    for (QLineEdit *edit : {edDateFormat, edTimeFormat, edDateTimeFormat})
        connect(edit, &QLineEdit::textChanged, this, &TExportPages::ShowFormatRefusal);

    // The grid starts with a heading row and a single row below it. No column is fixed, and
    // goEditing is added to the options already set, so that the cells can be typed in.
    sgUserFormats = Named(new TsohoStringGrid(tsUserFormats), "sgUserFormats");
    sgUserFormats->SetColCount(4);
    sgUserFormats->SetRowCount(2);
    sgUserFormats->SetFixedCols(0);
    sgUserFormats->SetFixedRows(1);
    sgUserFormats->SetOptions(sgUserFormats->Options() | goEditing);
    const int widths[] = {110, 90, 110, 110};
    for (int c = 0; c < 4; ++c)
        sgUserFormats->SetColWidths(c, widths[c]);
    (new QVBoxLayout(tsUserFormats))->addWidget(sgUserFormats);
    // A child of the viewport, not of the grid, so its position is measured in the same
    // coordinates as the cells and it is clipped at the edge of the cell area. It stays hidden
    // until it is needed over a cell.
    cbUserFormat = Named(new QComboBox(sgUserFormats->viewport()), "cbUserFormat");
    cbUserFormat->setEditable(true);
    cbUserFormat->hide();
}

// ---- XML and text formats ------------------------------------------------------------------------

void TExportPages::buildXMLASCII()
{
    // Two pages are built here, one for XML and one shared by the text formats, whose controls
    // carry TXT or CSV in their names.
    tsXMLOptions = Page("tsXMLOptions");
    auto *xf = new QFormLayout(tsXMLOptions);
    edXMLEncoding = Named(new QLineEdit(tsXMLOptions), "edXMLEncoding");
    chXMLStandalone = Named(new QCheckBox(tr("Standalone"), tsXMLOptions), "chXMLStandalone");
    xf->addRow(tr("Encoding"), edXMLEncoding);
    xf->addRow(chXMLStandalone);
    bindText(edXMLEncoding, Settings.XMLEncoding);
    bindCheck(chXMLStandalone, Settings.XMLStandalone);

    tsASCIIOptions = Page("tsASCIIOptions");
    auto *af = new QFormLayout(tsASCIIOptions);
    chTXTAutoCalcColWidth = Named(new QCheckBox(tr("Calculate column width"), tsASCIIOptions), "chTXTAutoCalcColWidth");
    edTXTSpacing = Spin(tsASCIIOptions, "edTXTSpacing", 0, INT_MAX);
    chCSVQuoteStrings = Named(new QCheckBox(tr("Quote strings"), tsASCIIOptions), "chCSVQuoteStrings");
    edCSVQuote = Named(new QLineEdit(tsASCIIOptions), "edCSVQuote");
    edCSVComma = Named(new QLineEdit(tsASCIIOptions), "edCSVComma");
    af->addRow(chTXTAutoCalcColWidth);
    af->addRow(tr("Spacing"), edTXTSpacing);
    af->addRow(chCSVQuoteStrings);
    af->addRow(tr("Quote"), edCSVQuote);
    af->addRow(tr("Comma"), edCSVComma);
    bindCheck(chTXTAutoCalcColWidth, Settings.TXTAutoCalcColWidth);
    bindSpin(edTXTSpacing, Settings.TXTSpacing);
    bindCheck(chCSVQuoteStrings, Settings.CSVQuoteStrings);
    // Quote and separator are single characters in the record, so they take bindChar, which
    // converts the text, and not bindText.
    bindChar(edCSVQuote, Settings.CSVQuote);
    bindChar(edCSVComma, Settings.CSVComma);
}

// ---- Excel --------------------------------------------------------------------------------------

void TExportPages::buildXLS()
{
    // TExportXLSPage brings its own tab widget. Only the Advanced tab is added to it here, and its
    // three texts are bound like those of the other pages.
    tsXLSOptions = Named(new TExportXLSPage, "tsXLSOptions");
    tsXLSAdvanced = Page("tsXLSAdvanced");
    tsXLSOptions->pcXLSOptions->addTab(tsXLSAdvanced, tr("&Advanced"));
    auto *f = new QFormLayout(tsXLSAdvanced);
    edXLSPageHeader = Named(new QLineEdit(tsXLSAdvanced), "edXLSPageHeader");
    edXLSPageFooter = Named(new QLineEdit(tsXLSAdvanced), "edXLSPageFooter");
    edXLSSheetTitle = Named(new QLineEdit(tsXLSAdvanced), "edXLSSheetTitle");
    f->addRow(tr("Page header"), edXLSPageHeader);
    f->addRow(tr("Page footer"), edXLSPageFooter);
    f->addRow(tr("Sheet title"), edXLSSheetTitle);
    bindText(edXLSPageHeader, Settings.XLSPageHeader);
    bindText(edXLSPageFooter, Settings.XLSPageFooter);
    bindText(edXLSSheetTitle, Settings.XLSSheetTitle);
}

// ---- RTF ----------------------------------------------------------------------------------------

void TExportPages::buildRTF()
{
    tsRTFOptions = Page("tsRTFOptions");
    auto *g = new QGridLayout(tsRTFOptions);
    rgRTFPageOrientation = Named(new TRadioGroup(tsRTFOptions), "rgRTFPageOrientation");
    rgRTFPageOrientation->setTitle(tr(" Page Orientation "));
    rgRTFPageOrientation->SetItems({tr("Portrait"), tr("Landscape")});
    g->addWidget(rgRTFPageOrientation, 0, 0, 1, 2);
    // Pairs each font box with its button, so that both fonts get the same layout and the same
    // handlers from one loop.
    const struct {
        TExportFontBox **Box;
        QPushButton **Button;
        const char *BoxName, *ButtonName, *Caption;
    } boxes[] = {
        {&pbRTFDefaultFont, &buRTFDefaultFont, "pbRTFDefaultFont", "buRTFDefaultFont", "Default font"},
        {&pbRTFHeaderFont, &buRTFHeaderFont, "pbRTFHeaderFont", "buRTFHeaderFont", "Row header font"},
    };
    // Row 0 holds the orientation. Each font takes two rows, the label in the first and box with
    // button in the second: 1 and 2 for the default font, 3 and 4 for the header font. The counter
    // ends at 5, the empty row that takes the spare height.
    int row = 1;
    for (const auto &b : boxes) {
        g->addWidget(new QLabel(tr(b.Caption), tsRTFOptions), row++, 0, 1, 2);
        *b.Box = Named(new TExportFontBox(tsRTFOptions), b.BoxName);
        *b.Button = Named(new QPushButton(tr("Select..."), tsRTFOptions), b.ButtonName);
        (*b.Box)->setMinimumSize(220, 40);
        g->addWidget(*b.Box, row, 0);
        g->addWidget(*b.Button, row++, 1, Qt::AlignTop);
        // The handlers run long after the table is gone, so they capture the box itself. A double
        // click on the box and a click on its button lead to the same method.
        TExportFontBox *box = *b.Box;
        box->OnDblClick = [this, box] { selectRTFFont(box); };
        connect(*b.Button, &QPushButton::clicked, this, [this, box] { selectRTFFont(box); });
        (*b.Button)->setEnabled(false);
    }
    g->setRowStretch(row, 1);

    // The item index is stored as it is: 0 for portrait, 1 for landscape, in the order of the
    // captions given to SetItems.
    onShow(&Settings.RTFPageOrientation, [this] {
        const QSignalBlocker block(rgRTFPageOrientation);
        rgRTFPageOrientation->SetItemIndex(Settings.RTFPageOrientation);
    });
    connect(rgRTFPageOrientation, &TRadioGroup::ItemIndexChanged, this,
            [this](int Index) { Write(Settings.RTFPageOrientation, Index); });
}

// ---- HTML ---------------------------------------------------------------------------------------

void TExportPages::buildHTML()
{
    // Creates the controls tab by tab and binds most of them in one block at the end. That order
    // lets a show function reach controls on any tab.
    tsHTMLOptions = Page("tsHTMLOptions");
    pcHTMLOptions = Named(new QTabWidget(tsHTMLOptions), "pcHTMLOptions");
    (new QVBoxLayout(tsHTMLOptions))->addWidget(pcHTMLOptions);
    // Each choice is a caption and its patterns, divided by a bar, with semicolons between the
    // patterns. Both background fields use this text.
    const QString graphics =
        QStringLiteral("Graphics files (*.jpg, *.gif, *.bmp)|*.jpg; *.gif;*.bmp|All files (*.*)|*.*");

    // Page: title, style sheet, text font, background.
    auto *basic = Page("tsHTMLBasic");
    pcHTMLOptions->addTab(basic, tr("&Basic"));
    auto *bf = new QFormLayout(basic);
    edHTMLTitle = Named(new QLineEdit(basic), "edHTMLTitle");
    bf->addRow(tr("Title"), edHTMLTitle);
    auto *cssBox = Named(new QGroupBox(tr(" CSS "), basic), "gbHTMLCSS");
    auto *cg = new QGridLayout(cssBox);
    raInternal = Named(new QRadioButton(tr("Internal"), cssBox), "raInternal");
    raExternal = Named(new QRadioButton(tr("External"), cssBox), "raExternal");
    laHTMLCSSFileName = Named(new QLabel(tr("CSS file name"), cssBox), "laHTMLCSSFileName");
    edHTMLCSSFileName = Named(new TBrowseEdit(TBrowseEdit::TKind::FileSave, cssBox), "edHTMLCSSFileName");
    edHTMLCSSFileName->DefaultExt = QStringLiteral("css");
    edHTMLCSSFileName->Filter = QStringLiteral("Style sheets files (*.css)|*.css|All files (*.*)|*.*");
    chHTMLOverwriteCSSFile = Named(new QCheckBox(tr("Overwrite CSS file if it exists"), cssBox), "chHTMLOverwriteCSSFile");
    cg->addWidget(raInternal, 0, 0);
    cg->addWidget(raExternal, 0, 1);
    cg->addWidget(laHTMLCSSFileName, 1, 0, 1, 2);
    cg->addWidget(edHTMLCSSFileName, 2, 0, 1, 2);
    cg->addWidget(chHTMLOverwriteCSSFile, 3, 0, 1, 2);
    bf->addRow(cssBox);
    cbHTMLTextFontName = Named(new QComboBox(basic), "cbHTMLTextFontName");
    cbHTMLTextFontName->addItems(QFontDatabase::families());
    // Editable, so that the record may name a font that is not installed on this machine and so is
    // missing from the list.
    cbHTMLTextFontName->setEditable(true);
    bf->addRow(tr("Font"), cbHTMLTextFontName);
    edHTMLBackgroundFileName = Named(new TBrowseEdit(TBrowseEdit::TKind::FileOpen, basic), "edHTMLBackgroundFileName");
    edHTMLBackgroundFileName->Filter = graphics;
    bf->addRow(tr("Background"), edHTMLBackgroundFileName);
    edHTMLOptionsAdvancedAttributes = Named(new QLineEdit(basic), "edHTMLOptionsAdvancedAttributes");
    bf->addRow(tr("Advanced attributes"), edHTMLOptionsAdvancedAttributes);
    chHTMLBoolAsCheckBox = Named(new QCheckBox(tr("Export Boolean Fields as HTML CheckBoxes"), basic), "chHTMLBoolAsCheckBox");
    // Sets the starting state here, as this box is not among those bound to the record below.
    chHTMLBoolAsCheckBox->setChecked(true);
    bf->addRow(chHTMLBoolAsCheckBox);

    // Multi-file export.
    auto *multi = Page("tsHTMLMultiFile");
    pcHTMLOptions->addTab(multi, tr("&Multi-file"));
    auto *mg = new QGridLayout(multi);
    chHTMLUseMultifile = Named(new QCheckBox(tr("Use multi-file export"), multi), "chHTMLUseMultifile");
    laHTMLMaximum = Named(new QLabel(tr("Maximum"), multi), "laHTMLMaximum");
    edHTMLMaxRecords = Spin(multi, "edHTMLMaxRecords", 0, INT_MAX);
    laHTMLRecordsInFile = Named(new QLabel(tr("record(s) in single file"), multi), "laHTMLRecordsInFile");
    chHTMLGenerateIndex = Named(new QCheckBox(tr("Generate index"), multi), "chHTMLGenerateIndex");
    laHTMLIndexLinkTemplate = Named(new QLabel(tr("Index Link Template"), multi), "laHTMLIndexLinkTemplate");
    edHTMLIndexLinkTemplate = Named(new QLineEdit(multi), "edHTMLIndexLinkTemplate");
    gbHTMLNavigation = Named(new QGroupBox(tr(" Navigation "), multi), "gbHTMLNavigation");
    chHTMLNavigationOnTop = Named(new QCheckBox(tr("On Top"), gbHTMLNavigation), "chHTMLNavigationOnTop");
    chHTMLNavigationOnBottom = Named(new QCheckBox(tr("On Bottom"), gbHTMLNavigation), "chHTMLNavigationOnBottom");
    auto *ng = new QGridLayout(gbHTMLNavigation);
    ng->addWidget(chHTMLNavigationOnTop, 0, 0);
    ng->addWidget(chHTMLNavigationOnBottom, 0, 1);
    // The five link captions differ only in names and target field, so one loop creates, places
    // and binds them.
    const struct {
        QLabel **Label;
        QLineEdit **Edit;
        const char *LabelName, *EditName, *Caption;
        QString *Field;
    } titles[] = {
        {&laHTMLIndexLinkTitle, &edHTMLIndexLinkTitle, "laHTMLIndexLinkTitle", "edHTMLIndexLinkTitle", "Index Link",
         &Settings.HTML.IndexLinkTitle},
        {&laHTMLFirstLinkTitle, &edHTMLFirstLinkTitle, "laHTMLFirstLinkTitle", "edHTMLFirstLinkTitle", "First Link",
         &Settings.HTML.FirstLinkTitle},
        {&laHTMLPriorLinkTitle, &edHTMLPriorLinkTitle, "laHTMLPriorLinkTitle", "edHTMLPriorLinkTitle", "Prior Link",
         &Settings.HTML.PriorLinkTitle},
        {&laHTMLNextLinkTitle, &edHTMLNextLinkTitle, "laHTMLNextLinkTitle", "edHTMLNextLinkTitle", "Next Link",
         &Settings.HTML.NextLinkTitle},
        {&laHTMLLastLinkTitle, &edHTMLLastLinkTitle, "laHTMLLastLinkTitle", "edHTMLLastLinkTitle", "Last Link",
         &Settings.HTML.LastLinkTitle},
    };
    // Row 0 of the group holds the two position boxes, so the captions fill rows 1 to 5. The
    // counter moves on with the edit, after the label has used the same row.
    int nrow = 1;
    for (const auto &t : titles) {
        *t.Label = Named(new QLabel(tr(t.Caption), gbHTMLNavigation), t.LabelName);
        *t.Edit = Named(new QLineEdit(gbHTMLNavigation), t.EditName);
        ng->addWidget(*t.Label, nrow, 0);
        ng->addWidget(*t.Edit, nrow++, 1);
        bindText(*t.Edit, *t.Field);
    }
    mg->addWidget(chHTMLUseMultifile, 0, 0, 1, 3);
    mg->addWidget(laHTMLMaximum, 1, 0);
    mg->addWidget(edHTMLMaxRecords, 1, 1);
    mg->addWidget(laHTMLRecordsInFile, 1, 2);
    mg->addWidget(chHTMLGenerateIndex, 2, 0, 1, 3);
    mg->addWidget(laHTMLIndexLinkTemplate, 3, 0);
    mg->addWidget(edHTMLIndexLinkTemplate, 3, 1, 1, 2);
    mg->addWidget(gbHTMLNavigation, 4, 0, 1, 3);
    mg->setRowStretch(5, 1);

    // Table.
    auto *table = Page("tsHTMLTable");
    pcHTMLOptions->addTab(table, tr("&Table"));
    auto *tf = new QFormLayout(table);
    edHTMLCellPadding = Spin(table, "edHTMLCellPadding", 0, 100);
    edHTMLCellSpacing = Spin(table, "edHTMLCellSpacing", 0, 100);
    edHTMLBorder = Spin(table, "edHTMLBorder", 0, 100);
    edHTMLTableBackgroundFileName = Named(new TBrowseEdit(TBrowseEdit::TKind::FileOpen, table), "edHTMLTableBackgroundFileName");
    edHTMLTableBackgroundFileName->Filter = graphics;
    edHTMLTableAdvancedAttributes = Named(new QLineEdit(table), "edHTMLTableAdvancedAttributes");
    tf->addRow(tr("Cell padding"), edHTMLCellPadding);
    tf->addRow(tr("Cell spacing"), edHTMLCellSpacing);
    tf->addRow(tr("Border"), edHTMLBorder);
    tf->addRow(tr("Background"), edHTMLTableBackgroundFileName);
    tf->addRow(tr("Advanced attributes"), edHTMLTableAdvancedAttributes);

    tsHTMLPreview = Page("tsHTMLPreview");
    pcHTMLOptions->addTab(tsHTMLPreview, tr("&Preview"));
    buildHTMLPreview(tsHTMLPreview);

    // A reference, not a copy: the bind helpers keep the addresses of these fields, which
    // therefore lie in Settings and not in this function.
    TExportHTMLSettings &h = Settings.HTML;
    bindText(edHTMLTitle, h.Title);
    // The record stores 0 for an internal and 1 for an external style sheet. Only an external one
    // has a file, so the three file controls are enabled or disabled by the same function that
    // sets the radio buttons. Both buttons are blocked because checking one unchecks the other.
    onShow(&h.CSS, [this] {
        const QSignalBlocker b1(raInternal), b2(raExternal);
        raInternal->setChecked(Settings.HTML.CSS == 0);
        raExternal->setChecked(Settings.HTML.CSS == 1);
        const bool external = Settings.HTML.CSS == 1;
        laHTMLCSSFileName->setEnabled(external);
        edHTMLCSSFileName->setEnabled(external);
        chHTMLOverwriteCSSFile->setEnabled(external);
    });
    // Uses clicked, which setChecked does not emit, and not toggled, which would also come from
    // the button being switched off.
    connect(raInternal, &QRadioButton::clicked, this, [this] { Write(Settings.HTML.CSS, 0); });
    connect(raExternal, &QRadioButton::clicked, this, [this] { Write(Settings.HTML.CSS, 1); });
    bindText(edHTMLCSSFileName, h.CSSFile);
    bindCheck(chHTMLOverwriteCSSFile, h.OverwriteCSSFile);
    bindCheck(chHTMLUseMultifile, h.UseMultiFile);
    bindSpin(edHTMLMaxRecords, h.FileRecCount);
    bindCheck(chHTMLGenerateIndex, h.GenerateIndex);
    bindText(edHTMLIndexLinkTemplate, h.IndexLinkTemplate);
    bindCheck(chHTMLNavigationOnTop, h.NavigationOnTop);
    bindCheck(chHTMLNavigationOnBottom, h.NavigationOnBottom);
    // The enabled states follow the four switches however they were written.
    for (const void *f : {static_cast<const void *>(&h.UseMultiFile), static_cast<const void *>(&h.GenerateIndex),
                          static_cast<const void *>(&h.NavigationOnTop), static_cast<const void *>(&h.NavigationOnBottom)}) {
        // The function registered by bindCheck is copied before onShow replaces it, and the new
        // one calls the copy. So this loop must follow the four bindCheck calls; before them the
        // copy would be empty, and calling an empty std::function throws.
        auto base = m_show.value(f);
        onShow(f, [this, base] {
            base();
            UpdateHTMLMultiFile();
        });
    }
    // Does for a combo box what bindText does for an edit, again leaving an equal text alone so
    // that the cursor stays put during typing.
    onShow(&h.FontName, [this] {
        if (cbHTMLTextFontName->currentText() == Settings.HTML.FontName)
            return;
        const QSignalBlocker block(cbHTMLTextFontName);
        cbHTMLTextFontName->setCurrentText(Settings.HTML.FontName);
    });
    // currentTextChanged covers both ways of choosing, a pick from the list and a typed name.
    connect(cbHTMLTextFontName, &QComboBox::currentTextChanged, this,
            [this](const QString &Text) { Write(Settings.HTML.FontName, Text); });
    bindText(edHTMLBackgroundFileName, h.BackgroundFile);
    bindText(edHTMLOptionsAdvancedAttributes, h.BodyAdvanced);
    bindSpin(edHTMLCellPadding, h.CellPadding);
    bindSpin(edHTMLCellSpacing, h.CellSpacing);
    bindSpin(edHTMLBorder, h.BorderWidth);
    bindText(edHTMLTableBackgroundFileName, h.TableBackground);
    bindText(edHTMLTableAdvancedAttributes, h.TableAdvanced);
    TExportHTMLColors &c = h.Colors;
    // The addresses point into Settings through the two references, so each colour is bound to the
    // record itself.
    for (TColor *color : {&c.BackgroundColor, &c.FontColor, &c.LinkColor, &c.VLinkColor, &c.ALinkColor,
                          &c.HeadBackgroundColor, &c.HeadFontColor, &c.EvenRowBackgroundColor, &c.DataFontColor,
                          &c.OddRowBackgroundColor})
        bindColor(*color);
}

// Sets which multi-file controls can be used; it reads the record, not the check boxes, and
// changes no value, so settings under a disabled control are kept. It runs after each show of the
// four switches and at the end of ShowAll.
void TExportPages::UpdateHTMLMultiFile()
{
    const TExportHTMLSettings &h = Settings.HTML;
    const bool m = h.UseMultiFile, g = h.GenerateIndex, nav = h.NavigationOnTop || h.NavigationOnBottom;
    // These depend on the main switch alone. If the two position boxes also depended on nav,
    // switching both off would disable them and they could not be switched on again.
    for (QWidget *w : {static_cast<QWidget *>(laHTMLMaximum), static_cast<QWidget *>(edHTMLMaxRecords),
                       static_cast<QWidget *>(laHTMLRecordsInFile), static_cast<QWidget *>(chHTMLGenerateIndex),
                       static_cast<QWidget *>(chHTMLNavigationOnTop), static_cast<QWidget *>(chHTMLNavigationOnBottom)})
        w->setEnabled(m);
    laHTMLIndexLinkTemplate->setEnabled(m && g);
    edHTMLIndexLinkTemplate->setEnabled(m && g);
    // The link to the index needs all three conditions: several files, an index to go to, and a
    // navigation bar to stand in. With multi-file export and the top bar on but no index, this
    // caption is disabled while the four below stay enabled.
    laHTMLIndexLinkTitle->setEnabled(m && g && nav);
    edHTMLIndexLinkTitle->setEnabled(m && g && nav);
    for (QWidget *w : {static_cast<QWidget *>(laHTMLFirstLinkTitle), static_cast<QWidget *>(edHTMLFirstLinkTitle),
                       static_cast<QWidget *>(laHTMLPriorLinkTitle), static_cast<QWidget *>(edHTMLPriorLinkTitle),
                       static_cast<QWidget *>(laHTMLNextLinkTitle), static_cast<QWidget *>(edHTMLNextLinkTitle),
                       static_cast<QWidget *>(laHTMLLastLinkTitle), static_cast<QWidget *>(edHTMLLastLinkTitle)})
        w->setEnabled(m && nav);
}
