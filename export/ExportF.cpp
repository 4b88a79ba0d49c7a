/*
 * Runs the export wizard window, which ties the export components for the file formats to the
 * option pages, the field chooser and the commands that save and load settings. The constructor
 * builds the components, then the window, then copies the HTML component's values into the
 * settings before binding the pages. The settings inside TExportPages are the shared state, and a
 * change of target goes through SetExportType, which brings file name, filter, code pages and tabs
 * into line. The Prepare functions create a wizard, give it a data set, folder and title, and fill
 * the field lists last, since those are read from the data set. The openers installed at the end
 * connect the data views and tree lists to this window, and for a table they export a separate
 * data set that each run reads anew.
 */
#include "export/ExportF.h"
#include "platform/Paths.h"
#include "platform/Abort.h"

#include "editors/FieldsAddFr.h"
#include "export/ExportAsInsertF.h"
#include "export/ExportXLSPage.h"
#include "export/ZorbexASCII.h"
#include "export/ZorbexClipboard.h"
#include "export/ZorbexCodePage.h"
#include "export/ZorbexCommon.h"
#include "export/ZorbexDBF.h"
#include "export/ZorbexHTML.h"
#include "export/ZorbexLaTeX.h"
#include "export/ZorbexPDF.h"
#include "export/ZorbexPDFOptions.h"
#include "export/ZorbexRTF.h"
#include "export/ZorbexXLS.h"
#include "export/ZorbexXML.h"
#include "kit/MyDualList.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLHelpers.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/FormStorage.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "platform/classes/TextEncodings.h"
#include "platform/db/DbField.h"
#include "platform/db/DbMemDataSet.h"
#include "platform/help/TW_Help.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/RegControls.h"
#include "shell/ShellOpeners.h"
#include "sql/DataViews.h"

#include <QAbstractItemModel>
#include <QScopeGuard>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>
#include <optional>

using exportf::Named;
using localized::msg;

namespace {
constexpr int kHelpContext = 620;
// The field chooser's image of a field.
constexpr int kFieldImage = 4;

// Indexed by the target id, so the order must match the tg constants and kFilters. Access keeps
// its slot although the wizard refuses it, because dropping it would shift every later id.
const char *const kExtensions[kExportTargetCount] = {"xls", "mdb", "doc", "rtf", "html", "pdf", "txt",
                                                     "csv", "dif", "slk", "tex", "xml", "dbf", ""};
// Each entry is a description, a bar, and the patterns separated by semicolons.
// ExportTargetOfFileName takes the patterns apart again and expects each to begin with "*.", so a
// new entry has to keep that form.
const char *const kFilters[kExportTargetCount] = {
    "Microsoft Excel files (*.xls)|*.xls",
    "Microsoft Access files (*.mdb)|*.mdb",
    "Microsoft Word files (*.doc)|*.doc",
    "RTF files (*.rtf)|*.rtf",
    "HTML files (*.html, *.htm)|*.html;*.htm",
    "PDF files (*.pdf)|*.pdf",
    "Text files (*.txt)|*.txt",
    "CSV files (*.csv)|*.csv",
    "DIF files (*.dif)|*.dif",
    "SYLK files (*.slk)|*.slk",
    "LaTeX files (*.tex)|*.tex",
    "XML files (*.xml)|*.xml",
    "DBF files (*.dbf)|*.dbf",
    "",
};

// The name with its extension (after the last dot of its last component) replaced by Ext.
QString ChangeExtension(const QString &Name, const QString &Ext)
{
    // A dot counts only behind the last slash. With ".csv", "/data.v1/list" becomes
    // "/data.v1/list.csv" and "/data/a.b.xls" becomes "/data/a.b.csv". A name with neither dot nor
    // slash gives -1 for both positions and is kept whole before the extension is added.
    const qsizetype slash = Name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? Name.left(dot) : Name) + Ext;
}

// The HTML component as the option pages see it.
class THTMLComponentAdapter : public IExportHTMLComponent
{
public:
    // Holds a plain pointer and does not own the component, which therefore has to outlive the
    // adapter.
    explicit THTMLComponentAdapter(TZorbexHTML *Component) : m_html(Component) {}

    void SetHTMLTemplate(int Template) override
    {
        // A number outside the known templates is ignored, and the component keeps the template it
        // has.
        if (Template >= htCustom && Template <= htSimple)
            m_html->SetHTMLTemplate(THTMLTemplate(Template));
    }
    // Reads the colours from two option objects: page, text and link colours from the HTML
    // options, row colours from the table options. SetFontAndColors writes the same pairs back, so
    // a colour added here must be added there too.
    TExportHTMLColors Colors() const override
    {
        const THTMLOptions &h = *m_html->HTMLOptions();
        const TTableOptions &t = *m_html->TableOptions();
        TExportHTMLColors c;
        c.BackgroundColor = h.BackgroundColor;
        c.FontColor = h.TextFontRef().Color;
        c.LinkColor = h.LinkColor;
        c.VLinkColor = h.VLinkColor;
        c.ALinkColor = h.ALinkColor;
        c.HeadBackgroundColor = t.HeadersRowBgColor;
        c.HeadFontColor = t.HeadersRowFontColor;
        // The table's base colour and font serve as the even row's look; only the odd rows have a
        // background of their own.
        c.EvenRowBackgroundColor = t.TableBgColor;
        c.DataFontColor = t.TableFontColor;
        c.OddRowBackgroundColor = t.OddRowBgColor;
        return c;
    }
    // The reverse of Colors, plus the font name, which has no counterpart there. It goes to the
    // page's text font; the table options receive colours only.
    void SetFontAndColors(const QString &FontName, const TExportHTMLColors &Colors) override
    {
        THTMLOptions &h = *m_html->HTMLOptions();
        TTableOptions &t = *m_html->TableOptions();
        h.TextFont()->Name = FontName;
        h.BackgroundColor = Colors.BackgroundColor;
        h.TextFont()->Color = Colors.FontColor;
        h.LinkColor = Colors.LinkColor;
        h.VLinkColor = Colors.VLinkColor;
        h.ALinkColor = Colors.ALinkColor;
        t.HeadersRowBgColor = Colors.HeadBackgroundColor;
        t.HeadersRowFontColor = Colors.HeadFontColor;
        t.TableBgColor = Colors.EvenRowBackgroundColor;
        t.TableFontColor = Colors.DataFontColor;
        t.OddRowBgColor = Colors.OddRowBackgroundColor;
    }
    void SaveTemplate(const QString &FileName) override { m_html->SaveTemplate(FileName); }
    void LoadTemplate(const QString &FileName) override { m_html->LoadTemplate(FileName); }

private:
    TZorbexHTML *m_html;
};

// The folder the last settings file was saved to or loaded from in this run of the program.
QString &LastTemplateFolder()
{
    // Returned by reference so that the save and load commands can assign it. It stays empty until
    // one of them succeeds and is shared by all wizards of the run.
    static QString folder;
    return folder;
}

// The default chooser, used when no ChooseTemplateFile hook is set. An empty result means the user
// cancelled, and both callers then stop without a message.
QString ChooseTemplateFileByDialog(QWidget *Parent, bool Save, const QString &Proposed)
{
    QFileDialog dialog(Parent);
    // The user's documents folder, then the folder used last; never the program's working folder.
    FileDialogStartIn(&dialog, LastTemplateFolder());
    dialog.setNameFilters({QStringLiteral("Export template files (*.exp)"), QStringLiteral("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("exp"));
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet, while loading accepts only a file that
    // does.
    dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!Proposed.isEmpty())
        dialog.selectFile(Proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
} // namespace

QString ExportTargetExtension(int Target)
{
    // An id outside the table, such as -1 from ExportTargetOfFileName, gives an empty string
    // instead of reading past the array.
    return Target >= 0 && Target < kExportTargetCount ? QLatin1String(kExtensions[Target]) : QString();
}

QString ExportTargetFilter(int Target)
{
    return Target >= 0 && Target < kExportTargetCount ? QLatin1String(kFilters[Target]) : QString();
}

// Finds the target by comparing the name's suffix with the filter patterns, ignoring case; the
// first match wins. "report.HTM" has the suffix "HTM", which equals "*.htm" without its first two
// characters, so the HTML target is returned. The result is -1 when there is no suffix or no
// pattern fits.
int ExportTargetOfFileName(const QString &FileName)
{
    const QString ext = QFileInfo(FileName).suffix();
    if (ext.isEmpty())
        return -1;
    for (int target = 0; target < kExportTargetCount; ++target) {
        // The filter's patterns ("*.html;*.htm") after its description.
        const QString patterns = QString::fromLatin1(kFilters[target]).section(QLatin1Char('|'), 1);
        // Skipping empty parts keeps the target with an empty filter from offering an empty
        // pattern.
        for (const QString &pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (pattern.mid(2).compare(ext, Qt::CaseInsensitive) == 0)
                return target;
    }
    return -1;
}

// Decides which tabs are shown for a target; UpdateControls applies it to each tab listed in
// pageKinds. The switch has no default, so a new page kind needs a case of its own or it stays
// hidden through the final return.
bool ExportPageVisible(TExportPage Page, int Target)
{
    switch (Page) {
    case TExportPage::ExportType:
    case TExportPage::Fields:
        return true;
    case TExportPage::Formats:
        return Target != tgDBF;
    case TExportPage::Captions:
        return Target != tgXML && Target != tgDBF;
    case TExportPage::HeaderFooter:
        return Target != tgAccess && Target != tgXML && Target != tgDBF;
    case TExportPage::XLS:
        return Target == tgExcel;
    case TExportPage::MDB:
        return Target == tgAccess;
    case TExportPage::RTF:
        return Target == tgWord || Target == tgRTF;
    case TExportPage::HTML:
        return Target == tgHTML;
    case TExportPage::PDF:
        return Target == tgPDF;
    case TExportPage::ASCII:
        // Text and CSV share one options page, as Word and RTF do above.
        return Target == tgText || Target == tgCSV;
    case TExportPage::XML:
        return Target == tgXML;
    }
    return false;
}

// Decides whether the user may stay on a page when the target changes. It differs from
// ExportPageVisible only for Access, where Fields, Formats, Captions and MDB count as visible but
// the type page alone is allowed.
bool ExportPageAllowed(TExportPage Page, int Target)
{
    if (Target == tgAccess)
        return Page == TExportPage::ExportType;
    switch (Page) {
    case TExportPage::ExportType:
    case TExportPage::Fields:
        return true;
    case TExportPage::Formats:
        return Target != tgDBF;
    case TExportPage::HeaderFooter:
    case TExportPage::Captions:
        return Target != tgXML && Target != tgDBF;
    case TExportPage::MDB:
        return false;
    default:
        return ExportPageVisible(Page, Target);
    }
}

// Lists the code pages to offer for a target. Only DIF, SYLK and DBF have such a choice; for the
// others the list is empty.
QList<int> ExportCodePages(int Target)
{
    QList<int> pages;
    if (Target != tgDIF && Target != tgSYLK && Target != tgDBF)
        return pages;
    // DIF and SYLK take every known encoding. A DBF file is offered UTF-8 and those code pages for
    // which DbfLanguageDriver returns a non-zero driver.
    for (const TTextEncoding &e : TextEncodings())
        if (Target != tgDBF || e.CodePage == kCodePageUtf8 || DbfLanguageDriver(e.CodePage) != 0)
            pages << e.CodePage;
    return pages;
}

TExportWizardHooks &ExportWizardHooks()
{
    // One set of hooks for the whole program. Its functions may be empty, so callers test them
    // before the call.
    static TExportWizardHooks hooks;
    return hooks;
}

// The caller owns the adapter but not the component behind it, and must free the adapter no later
// than the component.
std::unique_ptr<IExportHTMLComponent> NewHTMLComponentAdapter(TZorbexHTML *Component)
{
    return std::make_unique<THTMLComponentAdapter>(Component);
}

QString DefaultExportFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Where the platform names no documents folder, the home folder is used, so that relative file
    // names still get a folder to be joined to.
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

// ---- the window ---------------------------------------------------------------------------------

TfmExport::TfmExport(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmExport"));
    // Sized from its fonts (FitToTabs) and by the user, who may make it larger; the size is kept.
    SetBorderStyle(TFormBorderStyle::Sizeable);
    SetPosition(poScreenCenter);
    SetMaximizeButton(false);
    KeepOwnCaption();

    // The pages must exist before buildWindow, which puts their tabs into the window, and before
    // copyHTMLDefaults, which writes into their settings.
    m_pages = std::make_unique<TExportPages>(AppSettings());
    // Only the size is kept: the window opens in the middle of the screen.
    m_storage = new TFormStorage(this);
    m_storage->SetIniFileName(QLatin1String(FORMS_KEY));
    m_storage->SetIniSection(QStringLiteral("Export"));
    m_storage->KeepSizeOnly();
    // The components come before the bindings below, which read HTMLExp and RTFExp and take the
    // PDF options created along with them.
    buildComponents();
    buildWindow();

    // The HTML settings start as the component holds them, then take the window's own look.
    copyHTMLDefaults();
    // Kept in a member because the pages receive only a raw pointer to it.
    m_htmlAdapter = NewHTMLComponentAdapter(HTMLExp);
    m_pages->BindHTML(m_htmlAdapter.get(), HTMLExp->HTMLTemplate());
    m_pages->BindPDF(m_pdfOptions.get());
    m_pages->BindRTF(RTFExp);
    // Sets the tabs and the start command for the initial target. The window is not visible yet,
    // so this call does not resize it.
    UpdateControls();
}

// Defined here, where the types held by the unique_ptr members are complete. Members are destroyed
// before the base class deletes the child objects, so the HTML adapter goes before the component
// it points to.
TfmExport::~TfmExport() = default;

// Creates the exporters with the window as their owner and gives them their starting values. The
// PDF options are an object of their own beside PDFExp, and it is this object that the PDF page is
// bound to.
void TfmExport::buildComponents()
{
    XLSExp = Named(new TZorbexXLS(this), "XLSExp");
    SetXlsFontStyle(*XLSExp->Options()->CaptionsFormat()->Font(), xfsBold, true);

    RTFExp = Named(new TZorbexRTF(this), "RTFExp");
    // Data and header share typeface and size; only the header is then set bold, as the captions
    // are for Excel above.
    for (TFont *font : {RTFExp->Options()->DefaultFont(), RTFExp->Options()->HeaderFont()}) {
        font->Name = QStringLiteral("Arial");
        font->Size = 10;
    }
    SetFontStyle(*RTFExp->Options()->HeaderFont(), fsBold, true);

    HTMLExp = Named(new TZorbexHTML(this), "HTMLExp");
    HTMLExp->HTMLOptions()->DefaultOptions = TDefaultOptions{doFontSize};
    HTMLExp->HTMLOptions()->TextFont()->Size = 8;
    HTMLExp->SetHTMLTemplate(htColorFul);
    TZorbexHTMLNavigation &nav = *HTMLExp->Navigation();
    nav.IndexLinkTemplate = QStringLiteral("Page_");
    nav.IndexLinkTitle = QStringLiteral("Index");
    nav.FirstLinkTitle = QStringLiteral("First");
    nav.PriorLinkTitle = QStringLiteral("Prior");
    nav.NextLinkTitle = QStringLiteral("Next");
    nav.LastLinkTitle = QStringLiteral("Last");

    ASCIIExp = Named(new TZorbexASCII(this), "ASCIIExp");

    LaTeXExp = Named(new TZorbexLaTeX(this), "LaTeXExp");
    LaTeXExp->Options()->SetDocumentParams(QStringLiteral("a4paper"));
    // UTF-8: a Cyrillic code page here would declare every export Cyrillic and refuse "é".
    LaTeXExp->Options()->SetCodePage(kCodePageUtf8);
    LaTeXExp->Options()->SetLanguages(QStringLiteral("english"));

    XMLExp = Named(new TZorbexXML(this), "XMLExp");
    XMLExp->Options()->Version = QStringLiteral("1.0");

    DBFExp = Named(new TZorbexDBF(this), "DBFExp");

    ClipboardExp = Named(new TZorbexClipboard(this), "ClipboardExp");
    ClipboardExp->SetExportType(etFixed);
    ClipboardExp->SetSeparator(QLatin1Char(';'));

    PDFExp = Named(new TZorbexPDF(this), "PDFExp");
    bindProgressEvents();

    m_pdfOptions = std::make_unique<TPDFOptions>();
    TZorbexPDFPageOptions &page = m_pdfOptions->PageOptions;
    // The four margins below are numbers in this unit, so the unit and the margins have to be
    // changed together.
    page.Units = unDot;
    page.MarginLeft = 84;
    page.MarginRight = 41;
    page.MarginTop = 56;
    page.MarginBottom = 56;
    m_pdfOptions->HeaderFont.BaseFont = poTimesRoman;
    m_pdfOptions->FooterFont.BaseFont = poTimesRoman;
    m_pdfOptions->CaptionFont.BaseFont = poTimesBold;
}

// Copies the component's current values into the settings, so that the pages open with what the
// component holds and not with blanks. It has to run after buildComponents and before BindHTML.
void TfmExport::copyHTMLDefaults()
{
    TExportPages &p = *m_pages;
    TExportHTMLSettings &h = p.Settings.HTML;
    const TZorbexHTMLNavigation &nav = *HTMLExp->Navigation();
    const THTMLOptions &options = *HTMLExp->HTMLOptions();
    TTableOptions &table = *HTMLExp->TableOptions();
    p.Write(h.Title, HTMLExp->Title());
    // The setting is a two-way choice: 1 stands for an external style sheet, 0 for any other way
    // the component uses CSS.
    p.Write(h.CSS, HTMLExp->UsingCSS() == usExternal ? 1 : 0);
    p.Write(h.CSSFile, HTMLExp->CSSFileName());
    p.Write(h.OverwriteCSSFile, HTMLExp->OverwriteCSSFile());
    // Two settings come from one number. A record limit of 0 means a single file, so the switch is
    // off; a limit of 50 turns it on, and the next line stores the 50.
    p.Write(h.UseMultiFile, HTMLExp->MaxRecords() > 0);
    p.Write(h.FileRecCount, HTMLExp->MaxRecords());
    p.Write(h.GenerateIndex, HTMLExp->GenerateIndex());
    p.Write(h.IndexLinkTemplate, nav.IndexLinkTemplate);
    p.Write(h.NavigationOnTop, nav.OnTop);
    p.Write(h.NavigationOnBottom, nav.OnBottom);
    p.Write(h.IndexLinkTitle, nav.IndexLinkTitle);
    p.Write(h.FirstLinkTitle, nav.FirstLinkTitle);
    p.Write(h.PriorLinkTitle, nav.PriorLinkTitle);
    p.Write(h.NextLinkTitle, nav.NextLinkTitle);
    p.Write(h.LastLinkTitle, nav.LastLinkTitle);
    p.Write(h.BorderWidth, table.Border);
    p.Write(h.CellPadding, table.CellPadding);
    p.Write(h.CellSpacing, table.CellSpacing);
    // Trimming drops blanks and line breaks around the attribute text, since the setting is one
    // string rather than a list of lines.
    p.Write(h.TableAdvanced, table.AdvancedAttributes()->Text().trimmed());
    p.Write(h.BackgroundFile, options.BackgroundFileName);
    p.Write(h.TableBackground, table.BackgroundFileName);
}

// Builds the tabs, the target buttons, the start action and the button row. Most option pages
// already exist inside TExportPages and are only added here; the fields and header/footer pages
// are made on the spot.
void TfmExport::buildWindow()
{
    TExportPages &p = *m_pages;
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    Pages = Named(new QTabWidget(this), "Pages");
    v->addWidget(Pages, 1);

    tsFields = Named(new QWidget, "tsFields");
    frFields = new TfrmFieldsAdd(tsFields);
    laFieldsNote = Named(new QLabel(tsFields), "laFieldsNote");
    laFieldsNote->setWordWrap(true);
    auto *fieldsLayout = new QVBoxLayout(tsFields);
    fieldsLayout->addWidget(frFields, 1);
    fieldsLayout->addWidget(laFieldsNote);
    // The Excel items and the note follow the included list once a move is done (the list's add
    // and remove events come before the node moves), and also when the included fields are
    // reordered.
    QAbstractItemModel *included = frFields->dlFieldsList->RightList()->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(included, signal, this, [this] {
            refreshXLSFields();
            UpdateFieldsNote();
        });
    // The note depends on whether fields are included, not on their order, so a move refreshes the
    // Excel items alone.
    connect(included, &QAbstractItemModel::rowsMoved, this, [this] { refreshXLSFields(); });

    tsHeaderFooter = Named(new QWidget, "tsHeaderFooter");
    auto *hf = new QVBoxLayout(tsHeaderFooter);
    mmHeader = Named(new QPlainTextEdit(tsHeaderFooter), "mmHeader");
    mmFooter = Named(new QPlainTextEdit(tsHeaderFooter), "mmFooter");
    for (QPlainTextEdit *memo : {mmHeader, mmFooter})
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *laHeader = Named(new QLabel(tr("Header text:"), tsHeaderFooter), "laHeader");
    auto *laFooter = Named(new QLabel(tr("Footer text:"), tsHeaderFooter), "laFooter");
    laHeader->setBuddy(mmHeader);
    laFooter->setBuddy(mmFooter);
    hf->addWidget(laHeader);
    hf->addWidget(mmHeader);
    hf->addWidget(laFooter);
    hf->addWidget(mmFooter);

    // The order here is only the order on screen, because the code looks tabs up by widget. A new
    // tab also needs an entry in pageKinds, or it would be shown for every target.
    Pages->addTab(p.tsExportType, tr("Export &Type"));
    Pages->addTab(tsFields, tr("F&ields"));
    Pages->addTab(p.tsFormats, tr("&Formats"));
    Pages->addTab(tsHeaderFooter, tr("Header && Footer"));
    Pages->addTab(p.tsCaptions, tr("Captions"));
    Pages->addTab(p.tsHTMLOptions, tr("&HTML Options"));
    Pages->addTab(p.tsXLSOptions, tr("&Excel Options"));
    Pages->addTab(p.tsRTFOptions, tr("RTF Options"));
    Pages->addTab(p.tsXMLOptions, tr("XML Options"));
    Pages->addTab(p.tsASCIIOptions, tr("ASCII Options"));
    Pages->addTab(p.tsPDFOptions, tr("PDF Options"));
    // Connected after the tabs are added, because adding the first one already makes it current
    // and would send this signal during construction.
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        if (Pages->currentWidget() == m_pages->tsXLSOptions)
            m_pages->tsXLSOptions->ShowPage();
    });

    // Access export cannot be written here: its target keeps its id but offers no button.
    TRadioGroup *rg = p.rgExportType;
    rg->Button(tgAccess)->hide();
    // A widget holds one layout at a time, so the group's own must go before the grid can be
    // installed. Deleting a layout leaves its buttons alive, and they are placed again below.
    delete rg->layout();
    auto *grid = new QGridLayout(rg);
    QList<QRadioButton *> shown;
    for (int i = 0; i < kExportTargetCount; ++i)
        if (i != tgAccess)
            shown << rg->Button(i);
    // Rounds up so that three columns are enough, and the buttons then fill column by column.
    // Thirteen buttons give 15 / 3 = 5 rows: button 5 lands in row 0 of column 1, and the last
    // column holds three.
    const int rows = int(shown.size() + 2) / 3;
    for (int i = 0; i < shown.size(); ++i)
        grid->addWidget(shown.at(i), i % rows, i / rows);
    connect(rg, &TRadioGroup::ItemIndexChanged, this, [this] { rgExportTypeClick(); });

    alExport = new TActionList(this, QStringLiteral("alExport"));
    aStartExport = alExport->AddAction(QStringLiteral("aStartExport"), tr("Start Export"), QKeySequence(tr("Ctrl+S")));
    aStartExport->OnUpdate = [this](TAction *) { UpdateControls(); };
    // The hook is looked up at the moment of the click, so it may be installed or replaced after
    // the window is built.
    aStartExport->OnExecute = [this](TAction *) {
        if (ExportWizardHooks().StartExport)
            ExportWizardHooks().StartExport(this);
    };
    addAction(aStartExport);

    auto *buttons = new QHBoxLayout;
    bTools = Named(new QToolButton(this), "bTools");
    bTools->setText(tr("Tools..."));
    pmTools = Named(new QMenu(bTools), "pmTools");
    pmTools->addAction(tr("Save Templates"), this, [this] { SaveExportTemplate(); })
        ->setObjectName(QStringLiteral("miSaveTemplates"));
    pmTools->addAction(tr("Load Templates"), this, [this] { LoadExportTemplate(); })
        ->setObjectName(QStringLiteral("miLoadTemplates"));
    bTools->setMenu(pmTools);
    // The button has no action of its own, so a press opens the menu at once.
    bTools->setPopupMode(QToolButton::InstantPopup);
    buStart = Named(new QPushButton(aStartExport->text(), this), "buStart");
    connect(buStart, &QPushButton::clicked, aStartExport, [this] { aStartExport->Execute(); });
    // The push button is not the action's own widget, so its enabled state is copied over whenever
    // the action changes.
    connect(aStartExport, &QAction::changed, buStart, [this] { buStart->setEnabled(aStartExport->isEnabled()); });
    buCancel = Named(new QPushButton(tr("&Cancel"), this), "buCancel");
    buHelp = Named(new QPushButton(tr("&Help"), this), "buHelp");
    connect(buHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpContext); });
    buttons->addWidget(bTools);
    buttons->addStretch();
    buttons->addWidget(buStart);
    buttons->addWidget(buCancel);
    buttons->addWidget(buHelp);
    v->addLayout(buttons);
    SetCancelButton(buCancel);
    SetButtonResult(buCancel, mrCancel);
    // Enter in a field must not start an export or close the window.
    for (QPushButton *b : {buStart, buCancel, buHelp})
        b->setAutoDefault(false);
}

void TfmExport::FormCreate()
{
    TBaseForm::FormCreate();
    m_pages->AcceptWidth = m_pages->AcceptAlign = m_pages->AcceptFormat = true;
}

void TfmExport::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

void TfmExport::FitToTabs()
{
    // The layout's size from the fonts, or the user's from last time; UpdateControls widens it
    // further when the target's tabs need it.
    setMinimumSize(minimumSizeHint());
    const QSize size = minimumSize().expandedTo(sizeHint());
    // (As far as this screen holds it: a size kept from a larger screen took the window past
    // its edges.)
    ResizeOnScreen(m_storage ? m_storage->RestoredSize(size) : size);
}

void TfmExport::FormClose(TCloseAction &Action)
{
    TBaseForm::FormClose(Action);
    if (m_storage)
        m_storage->SaveSize();
}

void TfmExport::FormShow()
{
    TBaseForm::FormShow();
    // Fonts go first, because FitToTabs measures the layout with them.
    ApplyFonts();
    FitToTabs();
    TExportPages &p = *m_pages;
    // Every tab control goes back to its first page, so a window shown again does not open where
    // the user left it.
    Pages->setCurrentWidget(p.tsExportType);
    p.pcExportType->setCurrentWidget(p.tshExportFormats);
    p.pcFormats->setCurrentIndex(0);
    p.tsXLSOptions->pcXLSOptions->setCurrentIndex(0);
    p.tsXLSOptions->pcXLSFormats->setCurrentIndex(0);
    p.edFileName->setFocus();
    p.FillUserFormatsGrid();
    // SetExportType returns at once when the target is already the stored one. That is the usual
    // case here, so the code pages and format defaults it would have set are filled explicitly
    // below.
    rgExportTypeClick();
    p.SetCodePageChoices(ExportCodePages(Settings().ExportType));
    // A target may have no exporter, in which case the format defaults stay as they are.
    if (const TZorbex *exporter = ExporterOf(Settings().ExportType))
        p.ShowFormatDefaults(exporter->Formats()->Exact());
    p.tsXLSOptions->pcXLSDataFormat->setCurrentIndex(0);
    UpdateControls();
}

void TfmExport::SetSourceDataSet(DbDataSet *DataSet)
{
    m_pages->BindDataSet(DataSet);
}

// Reads FromDataSet, so that flag must be set first, as both Prepare functions do. For a data set
// titled "orders" the default caption is "Export Data from orders", without a title it is "Export
// Data"; for a tree list the title itself is the caption.
void TfmExport::SetSourceTitle(const QString &Value)
{
    m_sourceTitle = Value;
    QString caption = Value;
    if (FromDataSet)
        caption = Value.isEmpty()
                      ? GetLocalizedMessage(QStringLiteral("sExportDefCaption"), QStringLiteral("Export Data"))
                      : GetLocalizedMessage(QStringLiteral("sExportCaption"), QStringLiteral("Export Data from %s"))
                            .replace(QLatin1String("%s"), Value);
    setWindowTitle(caption);
}

QString TfmExport::ExportFolder() const
{
    // The file edit's start folder is the only place where the export folder is kept.
    return m_pages->edFileName->InitialDir;
}

void TfmExport::SetExportFolder(const QString &Folder)
{
    m_pages->edFileName->InitialDir = Folder;
    // The other file fields (style sheet, pictures) start there too, not in the working folder.
    for (TBrowseEdit *edit : findChildren<TBrowseEdit *>())
        if (edit->InitialDir.isEmpty())
            edit->InitialDir = Folder;
}

// Joins a relative name to the export folder: "orders.xls" with "/home/u" gives
// "/home/u/orders.xls", with one slash whether or not the folder ends in one. An empty name, an
// absolute path or a missing folder leaves the name unchanged.
QString TfmExport::ExpandFileName(const QString &Name) const
{
    const QString folder = ExportFolder();
    if (Name.isEmpty() || QDir::isAbsolutePath(Name) || folder.isEmpty())
        return Name;
    return folder.endsWith(QLatin1Char('/')) ? folder + Name : folder + QLatin1Char('/') + Name;
}

// The one way to change the target. It stores the new id, then updates everything that depends on
// it, and ends with UpdateControls. An unchanged id, one out of range, or Access is refused
// without a message.
void TfmExport::SetExportType(int Value)
{
    TExportPages &p = *m_pages;
    TExportSettings &s = p.Settings;
    if (Value == s.ExportType || Value < 0 || Value >= kExportTargetCount || Value == tgAccess)
        return;
    s.ExportType = Value;
    {
        // The radio group may be the source of this call or may lag behind it. Blocking its
        // signals for this one statement brings it into line without calling rgExportTypeClick
        // again.
        const QSignalBlocker block(p.rgExportType);
        p.rgExportType->SetItemIndex(Value);
    }
    const QString ext = ExportTargetExtension(Value);
    p.edFileName->Filter = ExportTargetFilter(Value);
    p.edFileName->DefaultExt = ext;
    // Only the extension follows the target: "orders.xls" becomes "orders.csv". The clipboard
    // leaves the name alone, so it is still there when the user goes back to a file format.
    if (!s.FileName.isEmpty() && Value != tgClipboard)
        p.Write(s.FileName, ChangeExtension(s.FileName, QLatin1Char('.') + ext));
    p.LayoutCaptionsGrid();
    p.SetCodePageChoices(ExportCodePages(Value));
    Pages->setTabText(Pages->indexOf(p.tsCaptions), p.CaptionsPageCaption());
    if (const TZorbex *exporter = ExporterOf(Value))
        p.ShowFormatDefaults(exporter->Formats()->Exact());

    // A page the new target does not allow is left before UpdateControls hides its tab; otherwise
    // the tab widget would choose the next page itself.
    for (const auto &[widget, page] : pageKinds())
        if (widget == Pages->currentWidget() && !ExportPageAllowed(page, Value))
            Pages->setCurrentWidget(p.tsExportType);
    UpdateControls();
}

// Pairs each tab with its page kind, the key that ExportPageVisible and ExportPageAllowed work
// with. There is no MDB entry because this window has no such tab.
std::vector<std::pair<QWidget *, TExportPage>> TfmExport::pageKinds() const
{
    const TExportPages &p = *m_pages;
    return {
        {p.tsExportType, TExportPage::ExportType}, {tsFields, TExportPage::Fields},
        {p.tsFormats, TExportPage::Formats},       {tsHeaderFooter, TExportPage::HeaderFooter},
        {p.tsCaptions, TExportPage::Captions},     {p.tsHTMLOptions, TExportPage::HTML},
        {p.tsXLSOptions, TExportPage::XLS},        {p.tsRTFOptions, TExportPage::RTF},
        {p.tsXMLOptions, TExportPage::XML},        {p.tsASCIIOptions, TExportPage::ASCII},
        {p.tsPDFOptions, TExportPage::PDF},
    };
}

void TfmExport::rgExportTypeClick()
{
    SetExportType(m_pages->rgExportType->ItemIndex());
}

// Derives every enabled state and the visible tabs from the settings. It changes no setting, so it
// can be called at any time, and the start action calls it as its update handler.
void TfmExport::UpdateControls()
{
    TExportPages &p = *m_pages;
    const int target = p.Settings.ExportType;
    // A name made only of blanks counts as none. The clipboard needs no name, but it has no file
    // to show or print either, hence the extra tests below.
    const bool named = !p.Settings.FileName.trimmed().isEmpty() || target == tgClipboard;
    // The run itself comes from outside; without it the command stays off.
    aStartExport->setEnabled(!m_running && named && bool(ExportWizardHooks().StartExport));
    p.chShowFile->setEnabled(named && target != tgClipboard);
    p.chPrintFile->setEnabled(named && target != tgClipboard);
    p.edFileName->setEnabled(target != tgClipboard);
    for (const auto &[widget, page] : pageKinds())
        Pages->setTabVisible(Pages->indexOf(widget), ExportPageVisible(page, target));
    // Every tab of the target shows: the window grows when its tabs need more room than it has
    // (their scroll arrows are no way to reach a page).
    // The pages take the window's width within its margins (measured so, not by their own width,
    // which follows a resize only once the layout has run).
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int room = width() - margins.left() - margins.right();
    // Example: a width of 600 less margins of 6 and 6 leaves room for 588. Tabs that want 620,
    // plus two average characters of 7, need 634, so the window grows by 46. A negative result
    // changes nothing: the window is widened here but not narrowed.
    const int need = Pages->tabBar()->sizeHint().width() + fontMetrics().averageCharWidth() * 2 - room;
    if (isVisible() && need > 0)
        resize(width() + need, height());
}

QStringList TfmExport::AvailableFields() const
{
    QStringList names;
    const QTreeWidget *list = frFields->dlFieldsList->LeftList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

QStringList TfmExport::IncludedFields() const
{
    // The list widget is itself the store of the choice, and its order from top to bottom is the
    // order in which the fields are written.
    QStringList names;
    const QTreeWidget *list = frFields->dlFieldsList->RightList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// Fills the left list from the data set. It adds without clearing, so it is meant to run once per
// wizard, after the data set is bound; Finish does this. Without a data set the list stays empty.
void TfmExport::ListAvailableFields()
{
    DbDataSet *data = SourceDataSet();
    if (!data)
        return;
    TMyDualList *list = frFields->dlFieldsList;
    list->BeginUpdate();
    // Each node keeps the field's index in the data set, not its place in the list. With a hidden
    // second field out of three, the two nodes carry 0 and 2.
    for (int i = 0; i < data->FieldCount(); ++i)
        if (const DbField *field = data->Field(i); field && field->Visible())
            TMyDualList::SetNodeData(list->AddLeftItem(field->FieldName(), kFieldImage), i);
    list->EndUpdate();
    // Called directly, because the automatic refresh listens only to the list of included fields.
    UpdateFieldsNote();
}

// Returns the fields a run should write. Included fields are returned as they stand, blobs among
// them. With none included, the result is every available field except blobs, whose names go to
// LeftOut. LeftOut may be null and is otherwise cleared first, so old names do not remain in it.
QStringList TfmExport::FieldsToExport(QStringList *LeftOut) const
{
    if (LeftOut)
        LeftOut->clear();
    const QStringList included = IncludedFields();
    if (!included.isEmpty())
        return included;
    QStringList fields;
    const DbDataSet *data = SourceDataSet();
    if (!data)
        return fields;
    for (const QString &name : AvailableFields()) {
        // A listed name that the data set no longer has is passed over, in the result and in
        // LeftOut alike.
        const DbField *field = data->FindField(name);
        if (!field)
            continue;
        if (!field->IsBlob())
            fields << name;
        else if (LeftOut)
            *LeftOut << name;
    }
    return fields;
}

// Takes the names left out from FieldsToExport itself, so the note and the actual choice of fields
// cannot drift apart. LeftOut is empty as soon as one field is included, which is why that case is
// tested separately and first.
void TfmExport::UpdateFieldsNote()
{
    QStringList leftOut;
    FieldsToExport(&leftOut);
    QString text;
    if (!IncludedFields().isEmpty())
        text = msg("sExportWritesIncluded", "The export writes the included fields, in their order.");
    else if (leftOut.isEmpty())
        text = msg("sExportWritesAvailable", "No field is included: the export writes every available field.");
    else
        text = FormatMessage(msg("sExportWritesAvailableButBlobs",
                                 "No field is included: the export writes every available field but the TEXT "
                                 "and BLOB fields, which it leaves out: %s. To export them, include the fields "
                                 "to write."),
                             {leftOut.join(QStringLiteral(", "))});
    laFieldsNote->setText(text);
}

void TfmExport::refreshXLSFields()
{
    m_pages->tsXLSOptions->MarkXLSFields(IncludedFields());
}

void TfmExport::SaveExportTemplate()
{
    auto choose = ExportWizardHooks().ChooseTemplateFile ? ExportWizardHooks().ChooseTemplateFile
                                                         : ChooseTemplateFileByDialog;
    const QString proposed =
        m_templateFile.isEmpty() ? QStringLiteral("tidewell.exp") : m_templateFile;
    const QString fileName = choose(this, true, proposed);
    if (fileName.isEmpty())
        return;
    // The remembered file and folder change only after the save has succeeded, so a failed one
    // leaves the previous proposal in place.
    try {
        SaveExportTemplateFile(fileName);
        m_templateFile = fileName;
        LastTemplateFolder() = QFileInfo(fileName).absolutePath();
    } catch (const Exception &e) {
        ShowErrorBox(e.Message());
    }
}

void TfmExport::LoadExportTemplate()
{
    auto choose = ExportWizardHooks().ChooseTemplateFile ? ExportWizardHooks().ChooseTemplateFile
                                                         : ChooseTemplateFileByDialog;
    // Proposes the settings file used last; on the first load there is none and nothing is
    // preselected.
    const QString fileName = choose(this, false, m_templateFile);
    if (fileName.isEmpty())
        return;
    // As with saving, a file that fails to load is reported and is not remembered.
    try {
        LoadExportTemplateFile(fileName);
        m_templateFile = fileName;
        LastTemplateFolder() = QFileInfo(fileName).absolutePath();
    } catch (const Exception &e) {
        ShowErrorBox(e.Message());
    }
}

// ---- entry points -------------------------------------------------------------------------------

namespace {
// A new wizard with its record count range and value.
std::unique_ptr<TfmExport> NewWizard(QWidget *Owner, int RecordCount)
{
    auto form = std::make_unique<TfmExport>(Owner);
    form->Create();
    QSpinBox *count = form->ExportPages()->edExportRecCount;
    // A negative count is treated as 0. A count of 250 gives a range of 0 to 250 with 250
    // proposed, while INT_MAX, the mark for an unknown count, leaves the range open up to that
    // value.
    const int n = std::max(0, RecordCount);
    count->setRange(0, n);
    // An unknown count proposes 0, which is every record as well.
    form->ExportPages()->Write(form->Settings().ExportRecCount, n == INT_MAX ? 0 : n);
    return form;
}

// The last step of both Prepare functions. It reads the fields of the bound data set, so it has to
// come after SetSourceDataSet or AdoptDataSet.
void Finish(TfmExport &Form)
{
    Form.ExportPages()->FillXLSItemLists(Form.XLSExp);
    Form.ListAvailableFields();
    Form.ExportPages()->LayoutCaptionsGrid();
}
} // namespace

// Builds a wizard for a data set that stays the caller's and must outlive the window. The folder
// is set before the file name, which ExpandFileName joins to it, and FromDataSet before the title,
// whose caption depends on it.
std::unique_ptr<TfmExport> PrepareExportDataSet(DbDataSet *DataSet, const QString &SourceTitle,
                                                const QString &ExportFolder, int RecordCount)
{
    auto form = NewWizard(QApplication::activeWindow(), RecordCount);
    form->SetSourceDataSet(DataSet);
    form->SetExportFolder(ExportFolder.trimmed().isEmpty() ? DefaultExportFolder() : ExportFolder);
    form->ExportPages()->Write(form->Settings().FileName, form->ExpandFileName(SourceTitle + QStringLiteral(".xls")));
    form->FromDataSet = true;
    form->SetSourceTitle(SourceTitle);
    Finish(*form);
    return form;
}

// The window is freed when the modal loop ends, so the data set is needed only for the length of
// this call.
void ExportDataSet(DbDataSet *DataSet, const QString &SourceTitle, const QString &ExportFolder, int RecordCount)
{
    std::unique_ptr<TfmExport> form = PrepareExportDataSet(DataSet, SourceTitle, ExportFolder, RecordCount);
    form->ShowModal();
}

// Copies the top-level rows of a tree into a data set in memory, one string field per column;
// child nodes are not read. Being a copy, it does not follow later changes to the tree.
std::unique_ptr<DbMemDataSet> TreeListDataSet(QTreeWidget *TreeList)
{
    auto table = std::make_unique<DbMemDataSet>();
    const int columns = TreeList->columnCount();
    QStringList names;
    for (int c = 0; c < columns; ++c) {
        // The comparison ignores case: the titles "Name", "" and "name" become "Name", "Column2"
        // and "Column3". The names are collected because the rows are stored by field name below.
        QString name = TreeList->headerItem()->text(c).trimmed();
        // Every column needs a field of its own: a blank or repeated title gets a numbered name.
        if (name.isEmpty() || names.contains(name, Qt::CaseInsensitive))
            name = QStringLiteral("Column%1").arg(c + 1);
        names << name;
        // The field is as wide as the column's longest text, and at least 32, so that a long value
        // fits. The widths must be known before the table is opened.
        int size = 32;
        for (int i = 0; i < TreeList->topLevelItemCount(); ++i)
            size = std::max<int>(size, int(TreeList->topLevelItem(i)->text(c).size()));
        table->AddFieldDef(name, DbFieldType::String, size);
    }
    table->Open();
    for (int i = 0; i < TreeList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *node = TreeList->topLevelItem(i);
        try {
            table->Append();
            for (int c = 0; c < columns; ++c)
                table->FieldByName(names.at(c)).SetAsString(node->text(c));
            // Post can refuse a row by its result as well as by an exception. Either way the
            // pending record is cancelled, so that the next Append starts afresh.
            if (!table->Post())
                table->Cancel();
        } catch (const Exception &) {
            // A row that cannot be stored is left out; the others follow.
            table->Cancel();
        }
    }
    return table;
}

// Unlike PrepareExportDataSet, this gives the wizard a data set of its own, copied from the tree.
// RowCount only feeds the record limit field; the rows come from the tree itself.
std::unique_ptr<TfmExport> PrepareExportTreeList(QTreeWidget *TreeList, int RowCount, const QString &FileName,
                                                 const QString &SourceTitle)
{
    auto form = NewWizard(nullptr, RowCount);
    form->AdoptDataSet(TreeListDataSet(TreeList));
    form->SetExportFolder(DefaultExportFolder());
    form->FromDataSet = false;
    form->SetSourceTitle(SourceTitle);
    form->ExportPages()->Write(form->Settings().FileName, form->ExpandFileName(FileName + QStringLiteral(".xls")));
    Finish(*form);
    return form;
}

void ExportTreeList(QTreeWidget *TreeList, int RowCount, const QString &FileName, const QString &SourceTitle)
{
    std::unique_ptr<TfmExport> form = PrepareExportTreeList(TreeList, RowCount, FileName, SourceTitle);
    form->ShowModal();
}

// The wizard takes ownership, while the pages get only a plain pointer. The copy of a tree list
// therefore lives as long as the window that exports it.
void TfmExport::AdoptDataSet(std::unique_ptr<DbDataSet> DataSet)
{
    m_ownedDataSet = std::move(DataSet);
    SetSourceDataSet(m_ownedDataSet.get());
}

// Stops an export whose source broke off while being read, which would otherwise pass for
// complete. If reading failed after 1200 rows, the message says that only the first 1200 were
// read. No data set, or one without a failure, passes.
void RequireWholeSource(const DbDataSet *Data)
{
    const EDatabaseError *failure = Data ? Data->FetchError() : nullptr;
    if (!failure)
        return;
    throw EDatabaseError(FormatMessage(msg("sExportSourceCutOff",
                                           "Reading the rows to export failed: %s\nOnly the first %s rows were read. "
                                           "Run the statement again to read every row, then export."),
                                       {failure->Message(), QString::number(Data->RecordCount())}),
                         failure->ErrorCode(), failure->SqlState());
}

// Runs an action that walks the data set and then goes back to the record that was current, also
// when the action throws. Record numbers start at 1, so 0 means there was none to return to. A
// data set closed meanwhile is left alone, and a null one just runs the action.
void KeepingRecord(DbDataSet *Data, const std::function<void()> &Run)
{
    const int recNo = Data ? Data->RecNo() : 0;
    const auto restore = qScopeGuard([Data, recNo] {
        if (Data && Data->Active() && recNo > 0)
            Data->SetRecNo(recNo);
    });
    Run();
}

namespace {

// Moves Table onto the record that holds the values of View's current record in the fields that
// name it (the key the view writes by, else every field), compared byte for byte; onto the first
// record when none does.
void GoToViewRecord(DbDataSet &Table, const DbQueryDataSet &View)
{
    // Without key fields the whole row identifies the record, so the first of several identical
    // rows is taken.
    QStringList names = View.KeyFields();
    if (names.isEmpty())
        for (int i = 0; i < View.FieldCount(); ++i)
            names << View.Field(i)->FieldName();
    // RecNo counts from 1 but ValueAt from 0. The caller makes sure that RecNo is above 0, so the
    // index is not negative.
    const int current = View.RecNo() - 1;
    std::vector<int> fields;
    std::vector<std::optional<QByteArray>> wanted;
    for (const QString &name : names) {
        // A name missing on either side is left out of the comparison. If no name remains, the
        // first record matches.
        const DbField *shown = View.FindField(name);
        const DbField *field = Table.FindField(name);
        if (!shown || !field)
            continue;
        QByteArrayView value;
        // NULL is kept as an empty optional, so it is not confused with an empty string. The bytes
        // are copied because a QByteArrayView only points at memory it does not own.
        const bool notNull = View.ValueAt(current, shown->Index(), &value);
        fields.push_back(field->Index());
        wanted.push_back(notNull ? std::optional<QByteArray>(value.toByteArray()) : std::nullopt);
    }
    // Walks the records and asks for 1000 more only when the next one is not there yet, so the
    // search reads no further than it must. A fetch that brings nothing ends the inner loop, and
    // the test after it ends the search.
    for (int record = 0;; ++record) {
        while (record >= Table.RecordCount() && Table.CanFetchMore())
            if (Table.FetchMore(1000) == 0)
                break;
        if (record >= Table.RecordCount())
            break;
        bool match = true;
        for (size_t i = 0; i < fields.size() && match; ++i) {
            QByteArrayView value;
            const bool notNull = Table.ValueAt(record, fields[i], &value);
            // Two NULLs match and a NULL against a value does not; otherwise the bytes must be
            // equal. The loop stops at the first field that differs.
            match = notNull ? wanted[i] && *wanted[i] == value : !wanted[i];
        }
        if (match) {
            // Back to counting from 1: a match at index 2500 is record 2501.
            Table.SetRecNo(record + 1);
            return;
        }
    }
    Table.First();
}

} // namespace

namespace {

// Opens Table on Sql with the fields as the view shows them: hidden ones stay hidden, captions and
// widths stay.
void OpenAsTheView(DbQueryDataSet &Table, const DbQueryDataSet &View, const QString &Sql)
{
    Table.SetSQL(Sql);
    Table.Open();
    // Fields are there only once the data set is open, so the view's look is applied after every
    // opening. Matching goes by name, and a field the view does not have keeps its own settings.
    for (int i = 0; i < Table.FieldCount(); ++i) {
        DbField *field = Table.Field(i);
        if (const DbField *shown = View.FindField(field->FieldName())) {
            field->SetVisible(shown->Visible());
            field->SetDisplayLabel(shown->DisplayLabel());
            field->SetDisplayWidth(shown->DisplayWidth());
        }
    }
}

QString WholeTableSql(TDataFrame *Frame)
{
    return QStringLiteral("SELECT * FROM %1").arg(QuoteName(Frame->TableName(), Frame->Database()));
}

} // namespace

// Prepares a second data set for all rows of the table whose page the view shows. It returns null
// when there is no view, no table name (the result of a query) or no session, and the caller then
// exports the view itself.
std::unique_ptr<DbQueryDataSet> WholeTableDataSet(TDataFrame *Frame)
{
    DbQueryDataSet *view = Frame->Query();
    if (!view || Frame->TableName().trimmed().isEmpty() || !view->Session())
        return nullptr;
    // Uses the view's own session, so it sees the same transaction, uncommitted changes included.
    auto table = std::make_unique<DbQueryDataSet>(view->Session());
    table->SetParamCheck(false);
    // Streamed: the export reads the rows as it walks them, not all of them before it starts.
    table->SetStoreResult(false);
    table->SetReadOnly(true);
    // The view's filter, as the view applies it to its page, on every row of the table.
    table->SetFilter(view->Filter());
    table->SetFiltered(view->Filtered());
    // The fields only: the rows are read by the run (ReadWholeTable), as the server holds them then.
    OpenAsTheView(*table, *view, WholeTableSql(Frame) + QStringLiteral(" LIMIT 0"));
    return table;
}

// Reads the table for one run of the export. The steps depend on their order: check the session,
// close the old result, end an idle transaction, open, sort, and only then look for the view's
// record.
void ReadWholeTable(DbQueryDataSet &Table, TDataFrame *Frame)
{
    DbQueryDataSet *view = Frame->Query();
    if (!view)
        return;
    // The wizard may have stayed open while the server ended the view's session (a restart): the
    // run makes it again as the window's own commands do, saying so once. Where it cannot be made
    // again the user was told why, and the run stops there.
    if (Frame->CheckConnection() == TSessionCheck::Failed)
        throw EAbort();
    // A transaction the view's session holds shows the rows as they were when it began: one that
    // changed nothing is ended first, so that the run reads the rows as the server holds them now
    // (as a new window would). One holding changes not committed is the user's: the run reads
    // within it, the window's own changes included.
    Table.Close();
    // The result of an earlier run is closed by now, which matters because a MySQL connection
    // takes no new command while a streamed result is still being read.
    if (DbSession *session = Table.Session(); session && session->Connected() && !session->HasUncommittedChanges())
        session->Commit();
    OpenAsTheView(Table, *view, WholeTableSql(Frame));
    // The view's order: the whole table sorted as the view sorts its page.
    if (view->Active() && view->SortOrder() != DbSortOrder::Natural && view->SortField() >= 0)
        Table.SortBy(view->Field(view->SortField())->FieldName(), view->SortOrder());
    // Comes after the sort, which can change the record numbers. GoToViewRecord also relies on
    // RecNo being above 0, hence the test.
    if (view->Active() && view->RecNo() > 0)
        GoToViewRecord(Table, *view);
}

namespace {

// The number of records the export of a view covers, for the wizard's limit field: for a table,
// its row count when the view counted it and no filter leaves rows out; for a query, what the
// data set holds once it has read every row; else unknown.
int ExportRecordCount(TDataFrame *Frame, DbDataSet *Data, bool WholeTable)
{
    // A negative total means the view has not counted the table. For 5000 counted rows the result
    // is 5000; with a filter on it is INT_MAX, which NewWizard turns into a proposed 0.
    if (WholeTable)
        return Frame->TotalCount() >= 0 && !Data->Filtered() ? Frame->TotalCount() : INT_MAX;
    if (!Data->CanFetchMore())
        return Data->RecordCount();
    return INT_MAX;
}

} // namespace

// Connects the wizard to the places that open it. Until this has run, no StartExport hook is set
// from here, and UpdateControls keeps the start command disabled without one.
void InstallExportOpeners()
{
    ExportWizardHooks().StartExport = [](TfmExport *Wizard) { Wizard->aStartExportExecute(); };
    InstallExportAsInsertOpener();
    DataViewOpeners().ExportData = [](TDataFrame *Frame, const QString &Title) {
        DbDataSet *view = Frame->Query();
        if (!view)
            return;
        // A view without a database gives an empty folder, which PrepareExportDataSet replaces
        // with the default one.
        const QString folder = Frame->Database() ? Frame->Database()->ExportDir : QString();
        // A table's view holds one page of the table; exporting the table exports every row of it,
        // read anew by each run.
        const std::unique_ptr<DbQueryDataSet> table = WholeTableDataSet(Frame);
        DbDataSet *data = table ? table.get() : view;
        const int count = ExportRecordCount(Frame, data, bool(table));
        // The wizard is local to this function while the table is declared outside, so the table
        // outlives it. That is why the source reader may hold the table by reference. The view's
        // record is restored once the window has closed.
        KeepingRecord(view, [&] {
            std::unique_ptr<TfmExport> form = PrepareExportDataSet(data, Title, folder, count);
            if (table)
                form->SetSourceReader([&table, Frame] { ReadWholeTable(*table, Frame); });
            form->ShowModal();
        });
    };
    // Copies without a wizard, and from the view's own data set: unlike the export above, it makes
    // no second data set for the whole table.
    DataViewOpeners().CopyAllToClipboard = [](TDataFrame *Frame) {
        DbDataSet *data = Frame->Query();
        if (!data)
            return;
        TZorbexClipboard clip;
        clip.setObjectName(QStringLiteral("ClipboardExp"));
        // Columns are separated by tabs here, whereas the wizard's own clipboard component is set
        // up with a semicolon.
        clip.SetSeparator(QLatin1Char('\t'));
        clip.SetExportType(etFixed);
        clip.SetDataSet(data);
        {
            // The grid is not redrawn for every row the export walks.
            data->DisableControls();
            // The guard stands outside KeepingRecord, so the original record is current again
            // before the controls are switched back on. It also switches them on when the copy
            // throws.
            const auto enable = qScopeGuard([data] { data->EnableControls(); });
            KeepingRecord(data, [&] { clip.Execute(); });
        }
        // What the text could not hold as it was (a line break or tab in a value) is said.
        if (!clip.Notes().isEmpty())
            ShowInfoBox(clip.Notes().join(QLatin1Char('\n')));
    };
    ShellOpeners().ExportTreeList = [](QTreeWidget *TreeList, int RowCount, const QString &FileName,
                                       const QString &SourceTitle) {
        ExportTreeList(TreeList, RowCount, FileName, SourceTitle);
    };
}
