// The export wizard's PDF page: spacing, page size, units, orientation and margins, and the
// editor of the PDF component's four fonts.

#include "export/ExportFPages.h"

#include "platform/classes/FloatFormat.h"
#include "platform/classes/Locale.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

using exportf::Named;

namespace {
// The order is that of TZorbexPageFormat from pfLetter to pfUser: the index in the combo box is
// stored in PageFormat as it is and later cast to the enumeration. An entry put in or moved here
// without the same change there would select another paper.
const char *const kFormats[] = {"Letter", "Legal", "A3", "A4", "A5", "B5(JIS)", "US Std Fanfold", "Fanfold", "User"};
// The index becomes the font's BaseFont through a cast to TPDFFontName, so the order must stay
// that of the enumeration. The words matter as well: PDFSampleFont finds the family, bold and
// italic of the sample by searching this text.
const char *const kFontNames[] = {
    "Helvetica", "Helvetica Bold", "Helvetica Oblique", "Helvetica Bold Oblique",
    "Courier", "Courier Bold", "Courier Oblique", "Courier Bold Oblique",
    "Times Roman", "Times Bold", "Times Italic", "Times Bold Italic",
    "Symbol", "Zapf Dingbats",
};
// Cast by position to TPDFFontEncoding, so the order is bound to that enumeration.
const char *const kEncodings[] = {"StandardEncoding", "WinAnsiEncoding", "MacRomanEncoding", "PDFDocEncoding"};
// The position of an entry picks the font in CurrentPDFFont: 0 is the header, 1 the caption, 2 the
// data, 3 the footer. Both places must change together.
const char *const kFontEntries[] = {"Header Font", "Caption Font", "Data Font", "Footer Font"};

// Takes a list written in braces at the call. The items go in before a caller can connect to the
// box, so the jump of the current index from -1 to 0 on the first item reaches no handler.
QComboBox *Combo(QWidget *Parent, const char *Name, std::initializer_list<const char *> Items)
{
    auto *c = Named(new QComboBox(Parent), Name);
    for (const char *item : Items)
        c->addItem(QString::fromLatin1(item));
    return c;
}

// The same for a constant array, whose length is deduced from its type, so the tables above need
// no count kept beside them.
template <size_t N>
QComboBox *Combo(QWidget *Parent, const char *Name, const char *const (&Items)[N])
{
    auto *c = Named(new QComboBox(Parent), Name);
    for (const char *item : Items)
        c->addItem(QString::fromLatin1(item));
    return c;
}

// Shows an index without emitting currentIndexChanged. The setters and ShowPDFFont call this while
// they answer that very signal; unblocked, each of them would be entered a second time.
void Select(QComboBox *Box, int Index)
{
    const QSignalBlocker block(Box);
    Box->setCurrentIndex(Index);
}

// The number typed in a length field, with the decimal separator the fields are shown with.
bool ReadNumber(const QString &Text, double &Value)
{
    QString text = Text.trimmed();
    text.replace(DecimalSeparator(), QLatin1Char('.'));
    bool ok = false;
    Value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(Value);
}
} // namespace

// Builds three tabs that differ in what they edit. Grid and page controls work on the record
// Settings.PDF, while the font controls change the component given to BindPDF and stay disabled
// until there is one. The page is made without a parent, so the destructor has to delete it if no
// window takes it.
void TExportPages::buildPDF()
{
    tsPDFOptions = Named(new QWidget, "tsPDFOptions");
    auto *tabs = Named(new QTabWidget(tsPDFOptions), "pcPDFOptions");
    (new QVBoxLayout(tsPDFOptions))->addWidget(tabs);

    auto *grid = Named(new QWidget, "tsPDFGrid");
    tabs->addTab(grid, tr("&Grid"));
    auto *gf = new QFormLayout(grid);
    edPDFColSpacing = Named(new QDoubleSpinBox(grid), "edPDFColSpacing");
    edPDFRowSpacing = Named(new QDoubleSpinBox(grid), "edPDFRowSpacing");
    for (QDoubleSpinBox *s : {edPDFColSpacing, edPDFRowSpacing}) {
        s->setRange(0, 1000);
        s->setSingleStep(0.5);
    }
    edPDFGridLineWidth = Named(new QSpinBox(grid), "edPDFGridLineWidth");
    edPDFGridLineWidth->setRange(0, INT_MAX);
    gf->addRow(tr("Col Spacing"), edPDFColSpacing);
    gf->addRow(tr("Row Spacing"), edPDFRowSpacing);
    gf->addRow(tr("Grid Line Width"), edPDFGridLineWidth);
    bindDouble(edPDFColSpacing, Settings.PDF.ColSpacing);
    bindDouble(edPDFRowSpacing, Settings.PDF.RowSpacing);
    bindSpin(edPDFGridLineWidth, Settings.PDF.GridLineWidth);

    auto *page = Named(new QWidget, "tsPDFPage");
    tabs->addTab(page, tr("&Page"));
    auto *pg = new QGridLayout(page);
    cbPDFPageFormat = Combo(page, "cbPDFPageFormat", kFormats);
    cbPDFPageUnits = Combo(page, "cbPDFPageUnits", {"Inches", "Millimeters", "Dots"});
    cbPDFPageOrientation = Combo(page, "cbPDFPageOrientation", {"Portrait", "Landscape"});
    pg->addWidget(new QLabel(tr("Page Size"), page), 0, 0);
    pg->addWidget(cbPDFPageFormat, 0, 1);
    pg->addWidget(new QLabel(tr("Units"), page), 0, 2);
    pg->addWidget(cbPDFPageUnits, 0, 3);
    pg->addWidget(new QLabel(tr("Orientation"), page), 1, 2);
    pg->addWidget(cbPDFPageOrientation, 1, 3);
    // One row for each length field. Edit points to the member because the control is created only
    // in the loop; PageSize marks the two lengths that may not be zero; Col is the label's column,
    // and the edit goes into the next one.
    const struct {
        QLineEdit **Edit;
        const char *Name, *Caption;
        int *Field;
        bool PageSize;
        int Row, Col;
    } lengths[] = {
        {&edPDFPageWidth, "edPDFPageWidth", "Width", &Settings.PDF.PageWidth, true, 1, 0},
        {&edPDFPageHeight, "edPDFPageHeight", "Height", &Settings.PDF.PageHeight, true, 2, 0},
        {&edPDFPageMarginLeft, "edPDFPageMarginLeft", "Left", &Settings.PDF.MarginLeft, false, 3, 0},
        {&edPDFPageMarginRight, "edPDFPageMarginRight", "Right", &Settings.PDF.MarginRight, false, 3, 2},
        {&edPDFPageMarginTop, "edPDFPageMarginTop", "Top", &Settings.PDF.MarginTop, false, 4, 0},
        {&edPDFPageMarginBottom, "edPDFPageMarginBottom", "Bottom", &Settings.PDF.MarginBottom, false, 4, 2},
    };
    for (const auto &l : lengths) {
        *l.Edit = Named(new QLineEdit(page), l.Name);
        pg->addWidget(new QLabel(tr(l.Caption), page), l.Row, l.Col);
        pg->addWidget(*l.Edit, l.Row, l.Col + 1);
        // The handler outlives this function and with it the table, so it gets copies of the row's
        // values and not a reference to the row. The copied field pointer stays good because it
        // points into Settings.
        QLineEdit *edit = *l.Edit;
        int *field = l.Field;
        const bool pageSize = l.PageSize;
        // The text is read when editing ends and not on each key, as a half-typed number such as
        // "8." would otherwise be converted and rewritten under the cursor.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, field, pageSize] {
            PDFLengthExit(edit, *field, pageSize);
        });
    }
    pg->setRowStretch(5, 1);
    connect(cbPDFPageFormat, &QComboBox::currentIndexChanged, this, [this](int i) { SetPDFPageFormat(i); });
    connect(cbPDFPageUnits, &QComboBox::currentIndexChanged, this, [this](int i) { SetPDFPageUnits(i); });
    connect(cbPDFPageOrientation, &QComboBox::currentIndexChanged, this, [this](int i) { SetPDFPageOrientation(i); });
    // The three choices are registered here for ShowAll. The six lengths have no entry of their
    // own, which is why ShowAll calls ShowPDFLengths besides.
    onShow(&Settings.PDF.PageFormat, [this] { Select(cbPDFPageFormat, Settings.PDF.PageFormat); });
    onShow(&Settings.PDF.PageUnits, [this] { Select(cbPDFPageUnits, Settings.PDF.PageUnits); });
    onShow(&Settings.PDF.PageOrientation, [this] { Select(cbPDFPageOrientation, Settings.PDF.PageOrientation); });

    auto *fonts = Named(new QWidget, "tsPDFFonts");
    tabs->addTab(fonts, tr("&Fonts"));
    auto *fg = new QGridLayout(fonts);
    tlPDFFonts = Named(new QTreeWidget(fonts), "tlPDFFonts");
    tlPDFFonts->setHeaderHidden(true);
    tlPDFFonts->setRootIsDecorated(false);
    for (const char *entry : kFontEntries)
        tlPDFFonts->addTopLevelItem(new QTreeWidgetItem(QStringList{tr(entry)}));
    cbPDFFontName = Combo(fonts, "cbPDFFontName", kFontNames);
    cbPDFFontEncoding = Combo(fonts, "cbPDFFontEncoding", kEncodings);
    edPDFFontSize = Named(new QSpinBox(fonts), "edPDFFontSize");
    edPDFFontSize->setRange(1, INT_MAX);
    buPDFFontColor = Named(new QPushButton(tr("Font color..."), fonts), "buPDFFontColor");
    paPDFFontSample = Named(new QLabel(tr("Sample"), fonts), "paPDFFontSample");
    paPDFFontSample->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    paPDFFontSample->setAlignment(Qt::AlignCenter);
    paPDFFontSample->setMinimumHeight(60);
    fg->addWidget(tlPDFFonts, 0, 0, 5, 1);
    fg->addWidget(new QLabel(tr("Font"), fonts), 0, 1);
    fg->addWidget(cbPDFFontName, 0, 2);
    fg->addWidget(new QLabel(tr("Encoding"), fonts), 1, 1);
    fg->addWidget(cbPDFFontEncoding, 1, 2);
    fg->addWidget(new QLabel(tr("Size"), fonts), 2, 1);
    fg->addWidget(edPDFFontSize, 2, 2);
    fg->addWidget(buPDFFontColor, 3, 2);
    fg->addWidget(paPDFFontSample, 4, 1, 1, 2);
    // The font list edits the PDF component's fonts, which the window binds.
    for (QWidget *w : {static_cast<QWidget *>(tlPDFFonts), static_cast<QWidget *>(cbPDFFontName),
                       static_cast<QWidget *>(cbPDFFontEncoding), static_cast<QWidget *>(edPDFFontSize),
                       static_cast<QWidget *>(buPDFFontColor)})
        w->setEnabled(false);

    // Moving to another entry only loads that font into the controls. ShowPDFFont fills them with
    // signals blocked, so the values of one font are not written into the next.
    connect(tlPDFFonts, &QTreeWidget::currentItemChanged, this, [this] { ShowPDFFont(); });
    connect(cbPDFFontName, &QComboBox::currentIndexChanged, this, [this](int i) {
        // There is no font while no component is bound or no entry is current, and the index is -1
        // when the box has no selection; in both cases nothing is written.
        if (TPDFFont *font = CurrentPDFFont(); font && i >= 0) {
            font->BaseFont = TPDFFontName(i);
            ShowPDFFont();
        }
    });
    connect(cbPDFFontEncoding, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The sample does not depend on the encoding, so unlike the name and the size this change
        // needs no redraw.
        if (TPDFFont *font = CurrentPDFFont(); font && i >= 0)
            font->FontEncoding = TPDFFontEncoding(i);
    });
    connect(edPDFFontSize, &QSpinBox::valueChanged, this, [this](int Size) {
        if (TPDFFont *font = CurrentPDFFont()) {
            font->FontSize = Size;
            ShowPDFFont();
        }
    });
    connect(buPDFFontColor, &QPushButton::clicked, this, [this] {
        TPDFFont *font = CurrentPDFFont();
        TColor chosen = 0;
        // The order of the tests matters: the colour dialog opens only if there is a font, and
        // chosen is looked at only after the dialog has reported a choice. Picking the same colour
        // again changes nothing.
        if (font && PickExportColor(tsPDFOptions->window(), font->FontColor, chosen) && chosen != font->FontColor) {
            font->FontColor = chosen;
            ShowPDFFont();
        }
    });
}

// Loads the component's PDF options into the page. The pointer is kept and the font controls write
// through it at once, so the component must live until another one, or null, is bound. Null
// disables the font controls and leaves the record as it is.
void TExportPages::BindPDF(TPDFOptions *Options)
{
    m_pdf = Options;
    for (QWidget *w : {static_cast<QWidget *>(tlPDFFonts), static_cast<QWidget *>(cbPDFFontName),
                       static_cast<QWidget *>(cbPDFFontEncoding), static_cast<QWidget *>(edPDFFontSize),
                       static_cast<QWidget *>(buPDFFontColor)})
        w->setEnabled(Options != nullptr);
    if (!Options)
        return;
    Write(Settings.PDF.ColSpacing, Options->ColSpacing);
    Write(Settings.PDF.RowSpacing, Options->RowSpacing);
    Write(Settings.PDF.GridLineWidth, Options->GridLineWidth);
    const TZorbexPDFPageOptions &page = Options->PageOptions;
    SetPDFPageFormat(page.Format());
    // Leaves the units at inches whatever they were. SetPDFPageUnits ignores a value already set,
    // so the step through dots makes the second call a real change that selects the box entry and
    // shows the lengths again.
    SetPDFPageUnits(unDot);
    SetPDFPageUnits(unInch);
    // The same detour for the orientation. Each real change swaps the width and height and turns
    // the margins, so the lengths may be turned after these two calls; the component's own lengths
    // must therefore be assigned after them, not before.
    SetPDFPageOrientation(poLandscape);
    SetPDFPageOrientation(page.Orientation());
    // The component's own lengths, whatever the record held before: a record already at the
    // component's size would otherwise keep lengths the size never set.
    Settings.PDF.PageWidth = page.WidthPoints();
    Settings.PDF.PageHeight = page.HeightPoints();
    Settings.PDF.MarginLeft = page.MarginLeft;
    Settings.PDF.MarginRight = page.MarginRight;
    Settings.PDF.MarginTop = page.MarginTop;
    Settings.PDF.MarginBottom = page.MarginBottom;
    // The lengths above were assigned directly, which shows nothing by itself.
    ShowPDFLengths();
    tlPDFFonts->setCurrentItem(tlPDFFonts->topLevelItem(0));
    tlPDFFonts->topLevelItem(0)->setSelected(true);
    // Called explicitly because currentItemChanged is not emitted when the first entry was current
    // already, as on a second BindPDF; the controls would then keep the fonts of the former
    // component.
    ShowPDFFont();
}

void TExportPages::SetPDFPageFormat(int Value)
{
    // Refuses values outside the enumeration, among them the -1 of an empty combo box, and the
    // value already held. A format for which PageFormatPoints returns false leaves the lengths as
    // they are.
    TExportPDFSettings &p = Settings.PDF;
    if (Value < pfLetter || Value > pfUser || Value == p.PageFormat)
        return;
    p.PageFormat = Value;
    Select(cbPDFPageFormat, Value);
    if (PageFormatPoints(TZorbexPageFormat(Value), p.PageWidth, p.PageHeight))
        ShowPDFLengths();
}

void TExportPages::SetPDFPageUnits(int Value)
{
    // Changes only how lengths are written in the fields. The record holds points in every unit,
    // so going from inches to millimeters and back loses nothing.
    if (Value < unInch || Value > unDot || Value == Settings.PDF.PageUnits)
        return;
    Settings.PDF.PageUnits = Value;
    Select(cbPDFPageUnits, Value);
    ShowPDFLengths();
}

void TExportPages::SetPDFPageOrientation(int Value)
{
    // Turning a page of 612 by 792 points gives 792 by 612, and the margins turn with it. The
    // early return for the value already held is essential: without it a repeated call would swap
    // the sides back while the orientation stayed.
    TExportPDFSettings &p = Settings.PDF;
    if (Value < poPortrait || Value > poLandscape || Value == p.PageOrientation)
        return;
    p.PageOrientation = Value;
    Select(cbPDFPageOrientation, Value);
    std::swap(p.PageWidth, p.PageHeight);
    TurnMargins(p.MarginLeft, p.MarginRight, p.MarginTop, p.MarginBottom, TZorbexPageOrientation(Value));
    ShowPDFLengths();
}

void TExportPages::PDFLengthExit(QLineEdit *Edit, int &Field, bool PageSize)
{
    // Takes over the text of one length field. With inches chosen and 72 points to the inch, "8.5"
    // typed as the width is stored as 612.
    double value = 0;
    // A text left as it was shown keeps its points: read back, a rounded length would move
    // the page by a point each time the field is passed through.
    if (Edit->text() != PDFLengthText(Field) && ReadNumber(Edit->text(), value)) {
        // The sign is tested before and after the conversion, since a small negative length such
        // as -0.001 can come out as 0 points. Zero is accepted for a margin.
        const int points = UnitsToPoints(value, TZorbexUnits(Settings.PDF.PageUnits));
        // A negative length, or a page without width or height, would give the page a box
        // turned inside out: such a text counts as no number and the value stays.
        if (value >= 0 && points >= 0 && !(PageSize && points == 0))
            Field = points;
    }
    // Runs for refused texts too: the field goes back to the stored length, and an accepted number
    // appears in the usual format.
    ShowPDFLengths();
    if (PageSize)
        SetPDFPageFormat(pfUser);
}

QString TExportPages::PDFLengthText(int Points) const
{
    // Inches get two decimals, the other units none, so the text can be coarser than the points.
    // At 72 points to the inch, 100 points are 35.28 mm and show as 35, which would read back as
    // about 99. PDFLengthExit compares with this text to leave such a length alone, so display and
    // comparison must share this method.
    const auto units = TZorbexUnits(Settings.PDF.PageUnits);
    return FormatFloat(units == unInch ? QStringLiteral("0.00") : QStringLiteral("0"), PointsToUnits(Points, units));
}

void TExportPages::ShowPDFLengths()
{
    const TExportPDFSettings &p = Settings.PDF;
    const std::pair<QLineEdit *, int> fields[] = {
        {edPDFPageWidth, p.PageWidth},         {edPDFPageHeight, p.PageHeight},
        {edPDFPageMarginLeft, p.MarginLeft},   {edPDFPageMarginRight, p.MarginRight},
        {edPDFPageMarginTop, p.MarginTop},     {edPDFPageMarginBottom, p.MarginBottom},
    };
    for (const auto &[edit, points] : fields) {
        const QSignalBlocker block(edit);
        edit->setText(PDFLengthText(points));
    }
}

// Gives a pointer into the bound component, not a copy, so callers change the component's font
// itself. Without a current entry the lookup yields -1 and the result is null.
TPDFFont *TExportPages::CurrentPDFFont() const
{
    if (!m_pdf)
        return nullptr;
    switch (tlPDFFonts->indexOfTopLevelItem(tlPDFFonts->currentItem())) {
    case 0:
        return &m_pdf->HeaderFont;
    case 1:
        return &m_pdf->CaptionFont;
    case 2:
        return &m_pdf->DataFont;
    case 3:
        return &m_pdf->FooterFont;
    default:
        return nullptr;
    }
}

void TExportPages::PDFSampleFont(const TPDFFont &Font, const QString &ItemText, QFont &Face, TColor &Color)
{
    // Works from the words of the font's name. "Times Bold Italic" gives Times New Roman, bold and
    // italic; "Helvetica Oblique" matches no family and gives Arial in italics, and "Zapf
    // Dingbats" ends at Arial as well. Bold and italic are set both ways, as Face arrives with the
    // style of the font shown before.
    const QString name = ItemText.toUpper();
    Face.setBold(name.contains(QLatin1String("BOLD")));
    Face.setItalic(name.contains(QLatin1String("OBLIQUE")) || name.contains(QLatin1String("ITALIC")));
    if (name.contains(QLatin1String("COURIER")))
        Face.setFamily(QStringLiteral("Courier New"));
    else if (name.contains(QLatin1String("TIMES")))
        Face.setFamily(QStringLiteral("Times New Roman"));
    else if (name.contains(QLatin1String("SYMBOL")))
        Face.setFamily(QStringLiteral("Symbol"));
    else
        Face.setFamily(QStringLiteral("Arial"));
    // Qt refuses a point size of zero or less, so such a font is shown in the size Face already
    // has.
    if (Font.FontSize > 0)
        Face.setPointSize(Font.FontSize);
    Color = Font.FontColor;
}

void TExportPages::ShowPDFFont()
{
    const TPDFFont *font = CurrentPDFFont();
    if (!font)
        return;
    Select(cbPDFFontName, font->BaseFont);
    Select(cbPDFFontEncoding, font->FontEncoding);
    {
        // The handler of valueChanged writes the size and calls this method again, so the number
        // is set silently.
        const QSignalBlocker block(edPDFFontSize);
        edPDFFontSize->setValue(font->FontSize);
    }
    QFont face = paPDFFontSample->font();
    TColor color = clBlack;
    PDFSampleFont(*font, cbPDFFontName->itemText(font->BaseFont), face, color);
    paPDFFontSample->setFont(face);
    // Only the text colour is replaced in a copy of the label's palette; the other colours of the
    // label stay.
    QPalette palette = paPDFFontSample->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(color));
    paPDFFontSample->setPalette(palette);
}
