/*
 * Runs a modal dialog in which the user edits diagram print options: the printer, scale or page
 * count, page range, margins, header and footer. A call to the function at the end loads the
 * caller's options into the controls, shows the form and copies the controls back after OK.
 * Meanwhile the values live in the widgets alone, and the form keeps just the page data of the
 * printer last shown. That page data must be filled before the form closes, because OK is refused
 * when the margins leave no room on it. Radio buttons drive which fields are enabled and how the
 * memos are aligned.
 */
#include "visual/designer/VisualPrintSetupF.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/report/ReportPrint.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Creates a widget under Parent and gives it an object name. With a null Parent the caller must
// hand the widget to an owner, as the two tab pages are through addTab.
template <class W>
W *Make(QWidget *Parent, const char *Name)
{
    auto *w = new W(Parent);
    w->setObjectName(QLatin1String(Name));
    return w;
}

template <class W>
W *MakeText(QWidget *Parent, const char *Name, const QString &Text)
{
    W *w = Make<W>(Parent, Name);
    w->setText(Text);
    return w;
}

QGroupBox *MakeGroup(QWidget *Parent, const char *Name, const QString &Title)
{
    QGroupBox *g = Make<QGroupBox>(Parent, Name);
    g->setTitle(Title);
    return g;
}

// Every numeric field goes up to 1000; the scale and the page counts start at 1, since 0 of them
// leaves nothing to print.
QSpinBox *MakeSpin(QWidget *Parent, const char *Name, int Minimum = 0)
{
    QSpinBox *e = Make<QSpinBox>(Parent, Name);
    // setValue clamps to this range, so a loaded number outside it changes without notice: with
    // Minimum 1, a 0 becomes 1 and 1500 becomes 1000.
    e->setRange(Minimum, 1000);
    e->setMinimumWidth(64);
    return e;
}

// The memo's text in every paragraph, and what is typed later, takes Alignment.
void SetMemoAlignment(QTextEdit *Memo, Qt::Alignment Alignment)
{
    QTextDocument *doc = Memo->document();
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(Alignment);
    // The document's default option serves paragraphs that carry no alignment of their own.
    doc->setDefaultTextOption(option);
    QTextCursor cursor(doc);
    // Existing paragraphs need the alignment in their block format too. Merging sets that one
    // property and keeps the others.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(Alignment);
    cursor.mergeBlockFormat(format);
}

// 24 is bottom alignment and word break; 1 centres, 2 aligns right.
int AlignmentFormat(const QRadioButton *Center, const QRadioButton *Right)
{
    // Center and Right share a group box, so at most one of them is checked. Left gives 24, center
    // 24 + 1 = 25 and right 24 + 2 = 26. Left has no bit of its own, which is why its button isn't
    // passed.
    return vqdTextBottom | vqdTextWordBreak | (Center->isChecked() ? vqdTextCenter : 0) |
           (Right->isChecked() ? vqdTextRight : 0);
}

// The reverse of AlignmentFormat, reading just the center and right bits: 26 checks Right, 24
// leaves Left. Other bits are dropped, so a format of 0 loads as Left and is saved as 24.
void LoadAlignment(int Format, QRadioButton *Left, QRadioButton *Center, QRadioButton *Right)
{
    Left->setChecked(true);
    if (Format & vqdTextCenter)
        Center->setChecked(true);
    // Tested last, so Right wins if both bits are set, since checking it unchecks Center.
    if (Format & vqdTextRight)
        Right->setChecked(true);
}

} // namespace

// Builds both tab pages in code. Radio buttons exclude each other per parent widget, so the group
// box given as parent decides which buttons form a choice; moving one to another parent would
// break its group.
TfmVisualPrintSetup::TfmVisualPrintSetup(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmVisualPrintSetup"));
    setWindowTitle(QStringLiteral("Print setup"));
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(poScreenCenter);

    Pages = Make<QTabWidget>(this, "Pages");

    // ---- the printer page ----
    tsPrinter = Make<QWidget>(nullptr, "tsPrinter");
    // addTab takes the parentless page over, so the tab widget owns it from here on.
    Pages->addTab(tsPrinter, QStringLiteral("Printer"));

    gbPrinter = MakeGroup(tsPrinter, "gbPrinter", QStringLiteral("Printer"));
    const auto panel = [this](const char *Name, const QString &Text) {
        auto *p = MakeText<QLabel>(gbPrinter, Name, Text);
        p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Printer names, drivers and ports come from the system; plain text keeps characters such
        // as < from being read as markup.
        p->setTextFormat(Qt::PlainText);
        p->setMinimumWidth(260);
        return p;
    };
    // These captions are placeholders until FillPrinterPanels writes the full texts.
    paPrinterName = panel("paPrinterName", QStringLiteral("Name:"));
    paDriver = panel("paDriver", QStringLiteral("Driver:"));
    paPort = panel("paPort", QStringLiteral("Port:"));
    buChoose = MakeText<QPushButton>(gbPrinter, "buChoose", QStringLiteral("Choose printer"));
    connect(buChoose, &QPushButton::clicked, this, [this] { buChooseClick(); });
    auto *printerGrid = new QGridLayout(gbPrinter);
    printerGrid->addWidget(paPrinterName, 0, 0);
    printerGrid->addWidget(paDriver, 1, 0);
    printerGrid->addWidget(paPort, 2, 0);
    printerGrid->addWidget(buChoose, 0, 1, Qt::AlignTop);
    printerGrid->setColumnStretch(0, 1);

    chShowBounds = MakeText<QCheckBox>(tsPrinter, "chShowBounds", QStringLiteral("Show page bounds at the diagram"));

    gbLayout = MakeGroup(tsPrinter, "gbLayout", QStringLiteral("Print layout"));
    raZoom = MakeText<QRadioButton>(gbLayout, "raZoom", QStringLiteral("Use scale factor"));
    // Checked before its signal is connected, so no handler runs yet; the raZoomClick call at the
    // end of the constructor sets the matching enabled states.
    raZoom->setChecked(true);
    edZoom = MakeSpin(gbLayout, "edZoom", 1);
    laPercent = MakeText<QLabel>(gbLayout, "laPercent", QStringLiteral("%"));
    raArrange = MakeText<QRadioButton>(gbLayout, "raArrange", QStringLiteral("Arrange diagram at "));
    edPagesHorz = MakeSpin(gbLayout, "edPagesHorz", 1);
    laPagesHorz = MakeText<QLabel>(gbLayout, "laPagesHorz", QStringLiteral("pages horizontally and "));
    edPagesVert = MakeSpin(gbLayout, "edPagesVert", 1);
    laPagesVert = MakeText<QLabel>(gbLayout, "laPagesVert", QStringLiteral("pages vertically"));
    auto *layoutGrid = new QGridLayout(gbLayout);
    layoutGrid->addWidget(raZoom, 0, 0);
    layoutGrid->addWidget(edZoom, 0, 1);
    layoutGrid->addWidget(laPercent, 0, 2);
    layoutGrid->addWidget(raArrange, 1, 0);
    layoutGrid->addWidget(edPagesHorz, 1, 1);
    layoutGrid->addWidget(laPagesHorz, 1, 2);
    layoutGrid->addWidget(edPagesVert, 2, 1);
    layoutGrid->addWidget(laPagesVert, 2, 2);
    layoutGrid->setColumnStretch(3, 1);
    // A switch toggles two buttons, one off and one on. Acting on the one going on gives a single
    // update per switch, after the other button is already off.
    connect(raZoom, &QRadioButton::toggled, this, [this](bool On) {
        if (On)
            raZoomClick();
    });
    connect(raArrange, &QRadioButton::toggled, this, [this](bool On) {
        if (On)
            raZoomClick();
    });

    gbOptions = MakeGroup(tsPrinter, "gbOptions", QStringLiteral("Print options"));
    chSelOnly = MakeText<QCheckBox>(gbOptions, "chSelOnly", QStringLiteral("Print only selected objects"));
    raAll = MakeText<QRadioButton>(gbOptions, "raAll", QStringLiteral("All pages"));
    raAll->setChecked(true);
    raPages = MakeText<QRadioButton>(gbOptions, "raPages", QStringLiteral("Pages from"));
    edPageFrom = MakeSpin(gbOptions, "edPageFrom");
    laTo = MakeText<QLabel>(gbOptions, "laTo", QStringLiteral("to"));
    edPageTo = MakeSpin(gbOptions, "edPageTo");
    auto *optionsGrid = new QGridLayout(gbOptions);
    optionsGrid->addWidget(chSelOnly, 0, 0, 1, 6);
    optionsGrid->addWidget(raAll, 1, 0);
    optionsGrid->addWidget(raPages, 1, 1);
    optionsGrid->addWidget(edPageFrom, 1, 2);
    optionsGrid->addWidget(laTo, 1, 3);
    optionsGrid->addWidget(edPageTo, 1, 4);
    optionsGrid->setColumnStretch(5, 1);
    connect(raAll, &QRadioButton::toggled, this, [this](bool On) {
        if (On)
            raAllClick();
    });
    connect(raPages, &QRadioButton::toggled, this, [this](bool On) {
        if (On)
            raAllClick();
    });

    auto *printerPage = new QVBoxLayout(tsPrinter);
    printerPage->addWidget(gbPrinter);
    printerPage->addWidget(chShowBounds);
    printerPage->addWidget(gbLayout);
    printerPage->addWidget(gbOptions);
    printerPage->addStretch(1);

    // ---- the page options page ----
    tsPageOptions = Make<QWidget>(nullptr, "tsPageOptions");
    Pages->addTab(tsPageOptions, QStringLiteral("Page options"));
    auto *marginGrid = new QGridLayout;
    // Puts a label at Column and its field at Column + 1. The right-hand pair starts at 3 and
    // fills columns 3 and 4, leaving column 2 as the gap and column 5 to take the spare width.
    const auto margin = [this, marginGrid](const char *Label, const char *Name, const QString &Text, int Row, int Column) {
        marginGrid->addWidget(MakeText<QLabel>(tsPageOptions, Label, Text), Row, Column);
        QSpinBox *e = MakeSpin(tsPageOptions, Name);
        marginGrid->addWidget(e, Row, Column + 1);
        return e;
    };
    edTopMargin = margin("laTopMargin", "edTopMargin", QStringLiteral("Top margin (mm):"), 0, 0);
    edBottomMargin = margin("laBottomMargin", "edBottomMargin", QStringLiteral("Bottom margin (mm):"), 1, 0);
    edLeftMargin = margin("laLeftMargin", "edLeftMargin", QStringLiteral("Left margin (mm):"), 0, 3);
    edRightMargin = margin("laRightMargin", "edRightMargin", QStringLiteral("Right margin (mm):"), 1, 3);
    marginGrid->setColumnMinimumWidth(2, 24);
    marginGrid->setColumnStretch(5, 1);

    // Builds one header or footer box and stores its memo and buttons in the members passed by
    // reference. The buttons are children of the box, so the header's alignment choice is
    // independent of the footer's.
    const auto textBand = [this](const char *Group, const QString &Title, const char *Memo, const char *Left,
                                 const char *Center, const char *Right, QTextEdit *&MemoOut, QRadioButton *&LeftOut,
                                 QRadioButton *&CenterOut, QRadioButton *&RightOut) {
        QGroupBox *g = MakeGroup(tsPageOptions, Group, Title);
        MemoOut = Make<QTextEdit>(g, Memo);
        // Pasted text loses its formatting here, in line with SaveOptions, which keeps plain text
        // alone.
        MemoOut->setAcceptRichText(false);
        MemoOut->setMinimumHeight(60);
        LeftOut = MakeText<QRadioButton>(g, Left, QStringLiteral("Left Align"));
        LeftOut->setChecked(true);
        CenterOut = MakeText<QRadioButton>(g, Center, QStringLiteral("Center Align"));
        RightOut = MakeText<QRadioButton>(g, Right, QStringLiteral("Right Align"));
        auto *grid = new QGridLayout(g);
        grid->addWidget(MemoOut, 0, 0, 3, 1);
        grid->addWidget(LeftOut, 0, 1);
        grid->addWidget(CenterOut, 1, 1);
        grid->addWidget(RightOut, 2, 1);
        grid->setColumnStretch(0, 1);
        return g;
    };
    gbHeader = textBand("gbHeader", QStringLiteral(" Page header "), "mmPageHeader", "raLeftAl_Header",
                        "raCenterAl_Header", "raRightAl_Header", mmPageHeader, raLeftAl_Header, raCenterAl_Header,
                        raRightAl_Header);
    gbFooter = textBand("gbFooter", QStringLiteral(" Page footer "), "mmPageFooter", "raLeftAl_Footer",
                        "raCenterAl_Footer", "raRightAl_Footer", mmPageFooter, raLeftAl_Footer, raCenterAl_Footer,
                        raRightAl_Footer);
    // Must come after textBand, which fills these pointers. One handler serves the three buttons
    // and reads which is checked.
    for (QRadioButton *b : {raLeftAl_Header, raCenterAl_Header, raRightAl_Header})
        connect(b, &QRadioButton::toggled, this, [this](bool On) {
            if (On)
                raLeftAl_HeaderClick();
        });
    for (QRadioButton *b : {raLeftAl_Footer, raCenterAl_Footer, raRightAl_Footer})
        connect(b, &QRadioButton::toggled, this, [this](bool On) {
            if (On)
                raLeftAl_FooterClick();
        });
    auto *optionsPage = new QVBoxLayout(tsPageOptions);
    optionsPage->addLayout(marginGrid);
    optionsPage->addWidget(gbHeader);
    optionsPage->addWidget(gbFooter);

    buOK = MakeText<QPushButton>(this, "buOK", QStringLiteral("OK"));
    buCancel = MakeText<QPushButton>(this, "buCancel", QStringLiteral("Cancel"));
    SetDefaultButton(buOK);
    SetCancelButton(buCancel);
    // FormCloseQuery looks for mrOk, so the margin check applies to OK and leaves Cancel free to
    // close.
    SetButtonResult(buOK, mrOk);
    SetButtonResult(buCancel, mrCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(buOK);
    buttons->addWidget(buCancel);
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(6, 6, 6, 6);
    form->addWidget(Pages);
    form->addLayout(buttons);

    Pages->setCurrentIndex(0);
    raZoomClick();
    raAllClick();
    // The designed 466 x 372, or what the texts need in a larger font.
    const QSize need = sizeHint();
    // Each side is taken separately: a hint of 500 x 350 gives 500 x 372.
    setFixedSize(std::max(466, need.width()), std::max(372, need.height()));
}

// Shows the session printer and stores its page, which FormCloseQuery measures the margins
// against.
void TfmVisualPrintSetup::FormCreate()
{
    TBaseForm::FormCreate();
    FillPrinterPanels(SessionPrinter());
}

// Keeps the dialog open when OK is pressed with margins that leave no room on the page. A refusal
// by the base class stands, and closing in another way skips the check.
void TfmVisualPrintSetup::FormCloseQuery(bool &CanClose)
{
    TBaseForm::FormCloseQuery(CanClose);
    if (!CanClose || ModalResult() != mrOk)
        return;
    // Just the margins are copied and the diagram rectangle is empty: the question is whether the
    // page has room, whatever the diagram's size.
    TvQDPrintOptions margins;
    margins.LeftMargin = edLeftMargin->value();
    margins.RightMargin = edRightMargin->value();
    margins.TopMargin = edTopMargin->value();
    margins.BottomMargin = edBottomMargin->value();
    if (PlanDiagramPrint(margins, QRect(), m_page, ScreenDpiX(), ScreenDpiY()).NoRoom()) {
        CanClose = false;
        ShowErrorBox(NoRoomOnPageText());
    }
}

// Describes Printer in the three panels and remembers its page for the margin check.
void TfmVisualPrintSetup::FillPrinterPanels(QPrinter &Printer)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(Printer.printerName());
    QString name = Printer.printerName();
    const bool toFile = Printer.outputFormat() == QPrinter::PdfFormat;
    // PDF output may have no printer name, so the output file's name stands in for it.
    if (name.isEmpty() && toFile)
        name = Printer.outputFileName();
    // Without a printer (or with one the system no longer has) the panels say so, not blanks.
    const QString problem = PrinterProblem(Printer);
    // A reported problem is ignored for PDF output that has a name to show. With a real printer,
    // or PDF output without a name, the problem text replaces the name.
    const bool none = !problem.isEmpty() && (!toFile || name.isEmpty());
    if (none) {
        // The problem text follows the label with its first letter raised: "no printer" would show
        // as "Name: No printer".
        paPrinterName->setText(QStringLiteral("Name: ") + problem.left(1).toUpper() + problem.mid(1));
        paDriver->setText(QStringLiteral("Driver: (none)"));
        paPort->setText(QStringLiteral("Port: (none)"));
    } else {
        paPrinterName->setText(QStringLiteral("Name: ") + name);
        paDriver->setText(QStringLiteral("Driver: ") + (toFile ? QStringLiteral("PDF file") : info.makeAndModel()));
        paPort->setText(QStringLiteral("Port: ") + (toFile ? QDir::toNativeSeparators(name) : info.location()));
    }
    // Taken in both cases, so that the margin check uses the same printer as the panels.
    m_page = TvQDPrinterPage::Of(Printer);
}

// Copies Options into the controls; the numbers are subject to the ranges of their fields.
void TfmVisualPrintSetup::LoadOptions(const TvQDPrintOptions &Options)
{
    chShowBounds->setChecked(Options.ShowPageBounds);
    // Both buttons are set because Qt ignores unchecking the checked button of an exclusive group.
    // With FitToPages true, this line changes nothing and checking raArrange makes the switch;
    // with false, this line makes it.
    raZoom->setChecked(!Options.FitToPages);
    raArrange->setChecked(Options.FitToPages);
    edZoom->setValue(Options.Scale);
    edPagesHorz->setValue(Options.PagesHorz);
    edPagesVert->setValue(Options.PagesVert);
    chSelOnly->setChecked(Options.SelectedOnly);
    raAll->setChecked(Options.AllPages);
    raPages->setChecked(!Options.AllPages);
    edPageFrom->setValue(Options.PageFrom);
    edPageTo->setValue(Options.PageTo);
    edTopMargin->setValue(Options.TopMargin);
    edBottomMargin->setValue(Options.BottomMargin);
    edLeftMargin->setValue(Options.LeftMargin);
    edRightMargin->setValue(Options.RightMargin);
    // The texts go in before the alignments, so that the alignment is merged into the paragraphs
    // just loaded.
    mmPageHeader->setPlainText(Options.Header);
    mmPageFooter->setPlainText(Options.Footer);
    LoadAlignment(Options.HeaderFormat, raLeftAl_Header, raCenterAl_Header, raRightAl_Header);
    LoadAlignment(Options.FooterFormat, raLeftAl_Footer, raCenterAl_Footer, raRightAl_Footer);
    // A button that was checked already raised no click: the dependent states follow anyway.
    raZoomClick();
    raAllClick();
    raLeftAl_HeaderClick();
    raLeftAl_FooterClick();
}

// Copies the controls back without checking them; the margins were checked when the form closed
// with OK. Disabled fields are saved too, so the scale survives while the page layout is chosen,
// and the reverse.
void TfmVisualPrintSetup::SaveOptions(TvQDPrintOptions &Options) const
{
    Options.ShowPageBounds = chShowBounds->isChecked();
    Options.FitToPages = raArrange->isChecked();
    Options.Scale = edZoom->value();
    Options.PagesHorz = edPagesHorz->value();
    Options.PagesVert = edPagesVert->value();
    Options.SelectedOnly = chSelOnly->isChecked();
    Options.AllPages = raAll->isChecked();
    Options.PageFrom = edPageFrom->value();
    Options.PageTo = edPageTo->value();
    Options.TopMargin = edTopMargin->value();
    Options.BottomMargin = edBottomMargin->value();
    Options.LeftMargin = edLeftMargin->value();
    Options.RightMargin = edRightMargin->value();
    Options.Header = mmPageHeader->toPlainText();
    Options.Footer = mmPageFooter->toPlainText();
    Options.HeaderFormat = AlignmentFormat(raCenterAl_Header, raRightAl_Header);
    Options.FooterFormat = AlignmentFormat(raCenterAl_Footer, raRightAl_Footer);
}

// Without a chosen printer the panels and the stored page stay as they were. With one, the next OK
// measures the margins against the new page.
void TfmVisualPrintSetup::buChooseClick()
{
    if (QPrinter *printer = ChoosePrinter(this))
        FillPrinterPanels(*printer);
}

// Shared by raZoom and raArrange: enables the fields of the checked choice and disables the
// other's. The values are kept, so switching back restores them.
void TfmVisualPrintSetup::raZoomClick()
{
    const bool zoom = raZoom->isChecked();
    edZoom->setEnabled(zoom);
    laPercent->setEnabled(zoom);
    edPagesHorz->setEnabled(!zoom);
    laPagesHorz->setEnabled(!zoom);
    edPagesVert->setEnabled(!zoom);
    laPagesVert->setEnabled(!zoom);
}

// Shared by raAll and raPages: the page range can be edited just while raPages is checked.
void TfmVisualPrintSetup::raAllClick()
{
    const bool pages = raPages->isChecked();
    edPageFrom->setEnabled(pages);
    laTo->setEnabled(pages);
    edPageTo->setEnabled(pages);
}

// Serves the three header buttons, whichever was clicked; Right is what remains when neither Left
// nor Center is checked.
void TfmVisualPrintSetup::raLeftAl_HeaderClick()
{
    SetMemoAlignment(mmPageHeader, raLeftAl_Header->isChecked()     ? Qt::AlignLeft
                                   : raCenterAl_Header->isChecked() ? Qt::AlignHCenter
                                                                    : Qt::AlignRight);
}

void TfmVisualPrintSetup::raLeftAl_FooterClick()
{
    SetMemoAlignment(mmPageFooter, raLeftAl_Footer->isChecked()     ? Qt::AlignLeft
                                   : raCenterAl_Footer->isChecked() ? Qt::AlignHCenter
                                                                    : Qt::AlignRight);
}

// Returns true after OK. On any other result Options is left untouched, so the caller can go on
// using it. The form is destroyed on return.
bool ShowPrintSetupDialog(TvQDPrintOptions &Options)
{
    std::unique_ptr<TfmVisualPrintSetup> form(CreateForm<TfmVisualPrintSetup>());
    form->LoadOptions(Options);
    if (form->ShowModal() != mrOk)
        return false;
    form->SaveOptions(Options);
    return true;
}
