// The export wizard's HTML colour preview and templates, the RTF font boxes and the Excel page's
// item lists.

#include "export/ExportFPages.h"
#include "platform/Paths.h"

#include "export/ExportXLSPage.h"
#include "export/ZorbexHTMLTemplates.h"
#include "export/ZorbexRTF.h"
#include "export/ZorbexXLS.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbField.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using exportf::Named;

namespace {
// The sample table has three columns and four data rows, and that width is repeated elsewhere: the
// build loops, the header loop of recolorPreview, and the division by 3 in colorOf and
// previewHover. Another column means changing all of them together.
const char *const kHeadTexts[] = {"Num", "Name", "Age"};
const char *const kRows[4][3] = {{"1", "John", "34"}, {"2", "Marcella", "27"}, {"3", "Alex", "25"}, {"4", "Julia", "48"}};
const QString kTemplateFilter = QStringLiteral("HTML template file (*.htf)");

// Copies the widget's own palette, replaces one role and sets it back, so the other roles keep
// their colours. The Window role shows only on a widget that fills its background, which is why
// the preview page and its cells turn on autoFillBackground.
void SetColorRole(QWidget *Widget, QPalette::ColorRole Role, TColor Color)
{
    QPalette p = Widget->palette();
    p.setColor(Role, ColorToQColor(Color));
    Widget->setPalette(p);
}

// Changes the underline on a copy of the label's font and leaves face and size alone.
// HTMLUnderlined reads this flag back, so the font itself holds the hover state.
void SetUnderline(QLabel *Label, bool On)
{
    QFont f = Label->font();
    f.setUnderline(On);
    Label->setFont(f);
}
} // namespace

// Chosen is written only on OK; after a cancel it keeps whatever the caller put there.
bool PickExportColor(QWidget *Parent, TColor Current, TColor &Chosen)
{
    QColorDialog dialog(ColorToQColor(Current), Parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Chosen = QColorToColor(dialog.selectedColor());
    return true;
}

// ---- HTML preview -------------------------------------------------------------------------------

void TExportPages::buildHTMLPreview(QWidget *Page)
{
    auto *v = new QVBoxLayout(Page);
    paHTMLPreview = Named(new QFrame(Page), "paHTMLPreview");
    paHTMLPreview->setAutoFillBackground(true);
    // The page, its labels and every cell and cell text send their events to this object's
    // eventFilter, so plain QFrame and QLabel widgets can serve as samples without subclasses.
    paHTMLPreview->installEventFilter(this);
    v->addWidget(paHTMLPreview, 1);
    auto *pv = new QHBoxLayout(paHTMLPreview);
    auto *labels = new QVBoxLayout;
    const struct {
        QLabel **Label;
        const char *Name, *Caption;
    } texts[] = {
        {&laHTMLDefaultText, "laHTMLDefaultText", "Default text"},
        {&laHTMLNonVisitedLink, "laHTMLNonVisitedLink", "Non-visited link"},
        {&laHTMLVisitedLink, "laHTMLVisitedLink", "Visited link"},
        {&laHTMLActiveLink, "laHTMLActiveLink", "Active link"},
    };
    // The table holds the addresses of the label members, so this loop both creates the widgets
    // and sets the members. recolorPreview and colorOf use those members and need them set first.
    for (const auto &t : texts) {
        *t.Label = Named(new QLabel(tr(t.Caption), paHTMLPreview), t.Name);
        (*t.Label)->installEventFilter(this);
        labels->addWidget(*t.Label);
    }
    labels->addStretch();
    pv->addLayout(labels);

    auto *table = new QGridLayout;
    table->setSpacing(1);
    // Adds one framed cell to the grid and appends frame and text to the given lists. Since the
    // callers go row by row, list index i stands for row i / 3 and column i % 3; colorOf and
    // previewHover depend on that order.
    auto cell = [this, table](int Row, int Col, const QString &Text, QList<QFrame *> &Cells, QList<QLabel *> &Texts) {
        auto *frame = new QFrame(paHTMLPreview);
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        frame->setLineWidth(1);
        frame->setAutoFillBackground(true);
        frame->installEventFilter(this);
        auto *text = new QLabel(Text, frame);
        text->installEventFilter(this);
        auto *l = new QHBoxLayout(frame);
        l->setContentsMargins(4, 2, 4, 2);
        l->addWidget(text);
        table->addWidget(frame, Row, Col);
        Cells << frame;
        Texts << text;
    };
    for (int c = 0; c < 3; ++c)
        cell(0, c, QString::fromLatin1(kHeadTexts[c]), HTMLHeadCells, HTMLHeadTexts);
    // Grid row 0 holds the header, so data row r goes to grid row r + 1, while its index in
    // HTMLDataCells still counts from 0.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            cell(r + 1, c, QString::fromLatin1(kRows[r][c]), HTMLDataCells, HTMLDataTexts);
    auto *tableColumn = new QVBoxLayout;
    tableColumn->addLayout(table);
    tableColumn->addStretch();
    pv->addLayout(tableColumn);

    auto *bottom = new QHBoxLayout;
    cbTemplate = Named(new QComboBox(Page), "cbTemplate");
    cbTemplate->addItems(HTMLTemplateNames());
    buHTMLSaveTemplate = Named(new QPushButton(tr("S&ave template ... "), Page), "buHTMLSaveTemplate");
    buHTMLLoadTemplate = Named(new QPushButton(tr("&Load template..."), Page), "buHTMLLoadTemplate");
    bottom->addWidget(new QLabel(tr("Template"), Page));
    bottom->addWidget(cbTemplate, 1);
    bottom->addWidget(buHTMLSaveTemplate);
    bottom->addWidget(buHTMLLoadTemplate);
    v->addLayout(bottom);
    // The template list works on the HTML component, which the window binds.
    for (QWidget *w : {static_cast<QWidget *>(cbTemplate), static_cast<QWidget *>(buHTMLSaveTemplate),
                       static_cast<QWidget *>(buHTMLLoadTemplate)})
        w->setEnabled(false);
    // Connected after the names are added: filling an empty combo box selects its first entry and
    // emits this signal, which would otherwise run TemplateChange during construction.
    connect(cbTemplate, &QComboBox::currentIndexChanged, this, [this] { TemplateChange(); });
    connect(buHTMLSaveTemplate, &QPushButton::clicked, this, [this] { SaveHTMLTemplateClick(); });
    connect(buHTMLLoadTemplate, &QPushButton::clicked, this, [this] { LoadHTMLTemplateClick(); });
}

// Whichever colour field changes, the whole preview is recoloured, so no field needs to know its
// own widgets. The registration uses the field's address, the same key Write passes to Show.
void TExportPages::bindColor(TColor &Field)
{
    onShow(&Field, [this] { recolorPreview(); });
}

// Pushes the record's colours into the preview widgets and never the other way round. It needs
// buildHTMLPreview to have run, as it indexes the cell lists directly.
void TExportPages::recolorPreview()
{
    const TExportHTMLColors &c = Settings.HTML.Colors;
    SetColorRole(paHTMLPreview, QPalette::Window, c.BackgroundColor);
    SetColorRole(laHTMLDefaultText, QPalette::WindowText, c.FontColor);
    SetColorRole(laHTMLNonVisitedLink, QPalette::WindowText, c.LinkColor);
    SetColorRole(laHTMLVisitedLink, QPalette::WindowText, c.VLinkColor);
    SetColorRole(laHTMLActiveLink, QPalette::WindowText, c.ALinkColor);
    for (int i = 0; i < 3; ++i) {
        SetColorRole(HTMLHeadCells.at(i), QPalette::Window, c.HeadBackgroundColor);
        SetColorRole(HTMLHeadTexts.at(i), QPalette::WindowText, c.HeadFontColor);
    }
    for (int i = 0; i < HTMLDataCells.size(); ++i) {
        // The background depends on the row's parity, so colorOf picks it. The result can be
        // dereferenced unchecked because colorOf finds a field for every member of HTMLDataCells.
        SetColorRole(HTMLDataCells.at(i), QPalette::Window, *colorOf(HTMLDataCells.at(i)));
        SetColorRole(HTMLDataTexts.at(i), QPalette::WindowText, c.DataFontColor);
    }
}

// Maps a preview widget to the record field it stands for. It returns a pointer into Settings, not
// a copy, so previewClick can hand the very field to Write; nullptr means the widget is no colour
// sample.
TColor *TExportPages::colorOf(QWidget *Sample)
{
    TExportHTMLColors &c = Settings.HTML.Colors;
    if (Sample == paHTMLPreview)
        return &c.BackgroundColor;
    if (Sample == laHTMLDefaultText)
        return &c.FontColor;
    if (Sample == laHTMLNonVisitedLink)
        return &c.LinkColor;
    if (Sample == laHTMLVisitedLink)
        return &c.VLinkColor;
    if (Sample == laHTMLActiveLink)
        return &c.ALinkColor;
    if (HTMLHeadCells.contains(Sample))
        return &c.HeadBackgroundColor;
    if (HTMLHeadTexts.contains(Sample))
        return &c.HeadFontColor;
    if (HTMLDataTexts.contains(Sample))
        return &c.DataFontColor;
    // For example, "Alex" is index 7: 7 / 3 is row 2, which is even counting from 0, so it is the
    // third row and takes OddRowBackgroundColor. "Marcella" is index 4, row 1, and takes
    // EvenRowBackgroundColor.
    if (const int i = int(HTMLDataCells.indexOf(Sample)); i >= 0)
        // The exported page's first row is of the odd class, so the preview's first and third
        // rows take the odd rows' colour.
        return (i / 3) % 2 == 0 ? &c.OddRowBackgroundColor : &c.EvenRowBackgroundColor;
    return nullptr;
}

void TExportPages::previewClick(QWidget *Sample)
{
    TColor *field = colorOf(Sample);
    if (!field)
        return;
    TColor chosen = *field;
    if (!PickExportColor(Sample->window(), *field, chosen))
        return;
    // Dereferencing the pointer gives Write the field inside Settings, so its address matches the
    // one registered for showing and the preview is recoloured.
    Write(*field, chosen);
    // A hand-picked colour makes the template "Custom", even if the same colour was confirmed. If
    // the index changes, TemplateChange runs, but at index 0 it reads no colours back, so the
    // choice just written survives.
    cbTemplate->setCurrentIndex(0);
}

// Highlights everything that a click on Sample would recolour: texts are underlined, cells are
// raised. The same grouping runs on entering and leaving, so each highlight is undone on the same
// widgets.
void TExportPages::previewHover(QWidget *Sample, bool Inside)
{
    // The label test has to come first: QLabel derives from QFrame, so a text would also pass the
    // frame cast below and be treated as a cell.
    if (auto *label = qobject_cast<QLabel *>(Sample)) {
        QList<QLabel *> group;
        if (HTMLHeadTexts.contains(label))
            group = HTMLHeadTexts;
        else if (HTMLDataTexts.contains(label))
            group = HTMLDataTexts;
        else if (colorOf(label))
            group = {label};
        for (QLabel *l : group)
            SetUnderline(l, Inside);
        return;
    }
    auto *frame = qobject_cast<QFrame *>(Sample);
    if (!frame || frame == paHTMLPreview)
        return;
    QList<QFrame *> group;
    if (HTMLHeadCells.contains(frame)) {
        group = HTMLHeadCells;
    } else if (const int i = int(HTMLDataCells.indexOf(frame)); i >= 0) {
        // Collects the cells of all rows with the same parity, since they share one colour.
        // Hovering index 4 (row 1) raises indexes 3 to 5 and 9 to 11, that is rows 1 and 3.
        for (int j = 0; j < HTMLDataCells.size(); ++j)
            if ((j / 3) % 2 == (i / 3) % 2)
                group << HTMLDataCells.at(j);
    }
    for (QFrame *f : group)
        f->setFrameShadow(Inside ? QFrame::Raised : QFrame::Sunken);
}

bool TExportPages::HTMLUnderlined(QLabel *Text) const
{
    return Text->font().underline();
}

// The component is kept as a plain pointer and used by later clicks, so it must outlive the
// binding or be replaced by binding nullptr. Binding nullptr disables the template controls and
// leaves the record as it is.
void TExportPages::BindHTML(IExportHTMLComponent *Component, int ComponentTemplate)
{
    m_html = Component;
    for (QWidget *w : {static_cast<QWidget *>(cbTemplate), static_cast<QWidget *>(buHTMLSaveTemplate),
                       static_cast<QWidget *>(buHTMLLoadTemplate)})
        w->setEnabled(Component != nullptr);
    if (!Component)
        return;
    // Blocks the combo box's signal and calls TemplateChange itself, so the template is applied
    // exactly once, even when Index is already current and the box would emit nothing.
    auto selectTemplate = [this](int Index) {
        {
            const QSignalBlocker block(cbTemplate);
            cbTemplate->setCurrentIndex(Index);
        }
        TemplateChange();
    };
    selectTemplate(ComponentTemplate);
    TExportHTMLSettings &h = Settings.HTML;
    // The defaults go through Write rather than plain assignment, so the controls follow the
    // record. This overwrites earlier values of these fields on every binding.
    Write(h.FontName, QStringLiteral("Arial"));
    Write(h.BackgroundFile, QString());
    Write(h.BodyAdvanced, QString());
    Write(h.TableAdvanced, QString());
    Write(h.CellPadding, 4);
    Write(h.CellSpacing, 1);
    Write(h.BorderWidth, 1);
    // Selected last, so its colours replace those read for ComponentTemplate above.
    selectTemplate(2);
}

// Copies the component's colours into the record field by field; Write skips equal ones, so only
// colours that differ cause a recolouring.
void TExportPages::ReadHTMLColors()
{
    if (!m_html)
        return;
    const TExportHTMLColors read = m_html->Colors();
    TExportHTMLColors &c = Settings.HTML.Colors;
    Write(c.BackgroundColor, read.BackgroundColor);
    Write(c.FontColor, read.FontColor);
    Write(c.LinkColor, read.LinkColor);
    Write(c.VLinkColor, read.VLinkColor);
    Write(c.ALinkColor, read.ALinkColor);
    Write(c.HeadBackgroundColor, read.HeadBackgroundColor);
    Write(c.HeadFontColor, read.HeadFontColor);
    Write(c.EvenRowBackgroundColor, read.EvenRowBackgroundColor);
    Write(c.DataFontColor, read.DataFontColor);
    Write(c.OddRowBackgroundColor, read.OddRowBackgroundColor);
}

void TExportPages::TemplateChange()
{
    if (!m_html)
        return;
    const int index = cbTemplate->currentIndex();
    // The component must take the template before its colours are read. At index 0 the reading is
    // skipped, which keeps the colours the user picked in the preview.
    m_html->SetHTMLTemplate(index);
    if (index > 0)
        ReadHTMLColors();
}

QString TExportPages::TemplateFolder() const
{
    // For "/work/html/blue.htf" this gives "/work/html".
    return m_templateFile.isEmpty() ? QString() : QFileInfo(m_templateFile).absolutePath();
}

void TExportPages::SaveHTMLTemplateClick()
{
    if (!m_html)
        return;
    QFileDialog dialog(tsHTMLOptions->window(), tr("Save as HTML template"));
    FileDialogStartIn(&dialog, TemplateFolder());
    dialog.setNameFilter(kTemplateFilter);
    // A name typed without an extension gets this one: "blue" is saved as "blue.htf".
    dialog.setDefaultSuffix(QStringLiteral("htf"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(m_templateFile.isEmpty() ? QStringLiteral("custom.htf") : m_templateFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The path is remembered only after OK, so a cancelled dialog does not change where the next
    // one starts.
    m_templateFile = dialog.selectedFiles().constFirst();
    // Colours picked in the preview live only in the record until now, so they must be handed to
    // the component before it writes the file.
    m_html->SetFontAndColors(Settings.HTML.FontName, Settings.HTML.Colors);
    m_html->SaveTemplate(m_templateFile);
}

void TExportPages::LoadHTMLTemplateClick()
{
    if (!m_html)
        return;
    QFileDialog dialog(tsHTMLOptions->window(), tr("Load HTML template"));
    FileDialogStartIn(&dialog, TemplateFolder());
    dialog.setNameFilter(kTemplateFilter);
    dialog.setDefaultSuffix(QStringLiteral("htf"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Unlike the save dialog, no default name is offered before the first use, as this dialog
    // accepts only an existing file.
    if (!m_templateFile.isEmpty())
        dialog.selectFile(m_templateFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_templateFile = dialog.selectedFiles().constFirst();
    m_html->LoadTemplate(m_templateFile);
    {
        // A loaded file matches no entry of the list, so the box shows "Custom". With its signal
        // blocked TemplateChange does not run; at index 0 it would not fetch the colours anyway,
        // hence the direct ReadHTMLColors below.
        const QSignalBlocker block(cbTemplate);
        cbTemplate->setCurrentIndex(0);
    }
    ReadHTMLColors();
}

// ---- RTF fonts ----------------------------------------------------------------------------------

TExportFontBox::TExportFontBox(QWidget *Parent) : QWidget(Parent) {}

void TExportFontBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
    // reduced by 1; otherwise the right and bottom edges would fall outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // With no font bound, the box stays an empty white frame.
    if (!Font)
        return;
    const QString text = QStringLiteral("AaBbCcXxYyZz");
    const QFont font = ZorbexQFont(*Font);
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(text), h = metrics.height();
    p.setFont(font);
    p.setPen(ColorToQColor(Font->Color));
    // Centres by the measured text size: in a box 200 wide, a text 90 wide starts at 55. A text
    // wider than the box gets a negative start and is cut equally on both sides.
    p.drawText(QRect((width() - w) / 2, (height() - h) / 2, w, h), Qt::AlignLeft | Qt::AlignTop, text);
}

void TExportFontBox::mouseDoubleClickEvent(QMouseEvent *)
{
    if (OnDblClick)
        OnDblClick();
}

// The boxes point at the component's own fonts, so selectRTFFont edits the component directly and
// not the settings record. Those pointers last only as long as the component; binding nullptr
// clears them and disables the buttons.
void TExportPages::BindRTF(TZorbexRTF *Component)
{
    m_rtf = Component;
    pbRTFDefaultFont->Font = Component ? Component->Options()->DefaultFont() : nullptr;
    pbRTFHeaderFont->Font = Component ? Component->Options()->HeaderFont() : nullptr;
    buRTFDefaultFont->setEnabled(Component != nullptr);
    buRTFHeaderFont->setEnabled(Component != nullptr);
    pbRTFDefaultFont->update();
    pbRTFHeaderFont->update();
}

void TExportPages::selectRTFFont(TExportFontBox *Box)
{
    if (!Box->Font)
        return;
    QFontDialog dialog(ZorbexQFont(*Box->Font), Box->window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QFont chosen = dialog.selectedFont();
    TFont &font = *Box->Font;
    font.Name = chosen.family();
    // pointSize is -1 for a font sized in pixels; the old size is then kept.
    if (chosen.pointSize() > 0)
        font.Size = chosen.pointSize();
    // Built from an empty set, so a style cleared in the dialog is also removed from the font. The
    // font's colour is not touched here.
    TFontStyles styles;
    if (chosen.bold())
        styles.include(fsBold);
    if (chosen.italic())
        styles.include(fsItalic);
    if (chosen.underline())
        styles.include(fsUnderline);
    if (chosen.strikeOut())
        styles.include(fsStrikeOut);
    font.Style = styles;
    // The box reads the font only while painting, so the change shows after a repaint.
    Box->update();
}

// ---- Excel item lists ---------------------------------------------------------------------------

void TExportPages::FillXLSItemLists(TZorbexXLS *Component)
{
    // Both lists are cleared and rebuilt on each call, so it can be repeated after a new component
    // or data set. They are independent: without a component the options list stays empty, without
    // a data set the fields list does.
    TExportXLSPage *page = tsXLSOptions;
    page->lstXLSOptions->clear();
    if (Component) {
        const TXLSOptions *options = Component->Options();
        const struct {
            const char *Caption;
            const TxlsFormat *Format;
        } items[] = {
            {"HEADER", options->HeaderFormat()},
            {"CAPTION", options->CaptionsFormat()},
            {"AGGREGATE", options->AggregateFormat()},
            {"FOOTER", options->FooterFormat()},
        };
        for (const auto &item : items) {
            // Each entry gets a format object of its own, loaded from the component's and then
            // moved into AddItem, so it must not be used here afterwards.
            auto format = std::make_unique<TxlsFieldFormat>();
            format->Assign(item.Format);
            page->AddItem(page->lstXLSOptions, QString::fromLatin1(item.Caption), TExportXLSPage::imgOption,
                          std::move(format));
        }
    }
    page->lstXLSFields->clear();
    if (m_dataSet)
        for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
            const DbField *field = m_dataSet->Field(i);
            if (!field || !field->Visible())
                continue;
            // A field's format starts from the defaults of TxlsFieldFormat; only the field name is
            // set, tying the entry to its field.
            auto format = std::make_unique<TxlsFieldFormat>();
            format->FieldName = field->FieldName();
            page->AddItem(page->lstXLSFields, field->FieldName(), TExportXLSPage::imgExported, std::move(format));
        }
    for (QTreeWidget *list : {page->lstXLSOptions, page->lstXLSFields}) {
        // An empty list has no item 0, and selecting it would go through a null pointer.
        if (list->topLevelItemCount() == 0)
            continue;
        list->setCurrentItem(list->topLevelItem(0));
        list->topLevelItem(0)->setSelected(true);
        // The fields list comes second, so it takes the focus last when it has entries; otherwise
        // the focus stays with the options list.
        list->setFocus();
    }
}
