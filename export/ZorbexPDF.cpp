#include "export/ZorbexPDF.h"

#include "platform/Exception.h"

#include <cmath>

TZorbexPDFWriter::TZorbexPDFWriter(TZorbex *Owner, QIODevice *Stream)
    : TZorbexWriter(Owner, Stream), m_document(std::make_unique<TPDFDocument>(Stream))
{
}

TZorbexPDFWriter::~TZorbexPDFWriter() = default;

TZorbexPDF::TZorbexPDF(QObject *Owner) : TZorbexFormatText(Owner), m_options(std::make_unique<TPDFOptions>()) {}

TZorbexPDF::~TZorbexPDF() = default;

void TZorbexPDF::SetOptions(TPDFOptions *Value)
{
    if (Value)
        m_options->Assign(*Value);
}

TPDFDocument &TZorbexPDF::Document() const
{
    auto *writer = dynamic_cast<TZorbexPDFWriter *>(Writer());
    if (!writer)
        throw Exception(QStringLiteral("The PDF export has no PDF writer"));
    return writer->Document();
}

// Round() of the layout rounds halves to the even neighbour.
static int RoundEven(double Value)
{
    return int(std::nearbyint(Value));
}

int TZorbexPDF::LineHeight(const TPDFFont &Font) const
{
    return RoundEven((m_options->RowSpacing / 2 + 1) * Font.FontSize);
}

int TZorbexPDF::HalfSpacing(const TPDFFont &Font) const
{
    return RoundEven(Font.FontSize * m_options->RowSpacing / 2);
}

int TZorbexPDF::CellInset(const TPDFFont &Font) const
{
    return TPDFDocument::CharCountWidth(m_options->ColSpacing / 2, Font.FontSize);
}

void TZorbexPDF::HorizontalLine()
{
    Document().DrawLine(m_options->GridLineColor, m_x.first(), m_y, m_x.last(), m_y);
}

void TZorbexPDF::VerticalLines()
{
    const double half = m_options->GridLineWidth / 2.0;
    for (int x : std::as_const(m_x))
        Document().DrawLine(m_options->GridLineColor, x, m_tableTop + half, x, m_y - half);
}

void TZorbexPDF::StartPage(TColor FillColor)
{
    TPDFDocument &doc = Document();
    doc.NewPage();
    doc.SetFillColor(FillColor);
    doc.SetLineColor(m_options->GridLineColor);
}

void TZorbexPDF::TextLines(const TStrings &Lines, const TPDFFont &Font)
{
    TPDFDocument &doc = Document();
    doc.SelectFont(Font);
    const int height = LineHeight(Font);
    for (const QString &line : Lines.List()) {
        m_y -= height;
        if (m_box.Bottom > m_y) {
            StartPage(Font.FontColor);
            m_y = m_box.Top - height;
        }
        // Escaped like every other text: a bracket or backslash would break the content stream.
        QString text;
        ConvertText(line, text);
        doc.TextOut(m_box.Left, m_y, Font.FontColor, text);
    }
}

void TZorbexPDF::BeginExport()
{
    m_begun = false;
    TZorbexFormatText::BeginExport();
    TPDFDocument &doc = Document();
    const TPDFOptions &o = *m_options;
    const TPDFBox print = o.PageOptions.PrintBox();

    QList<int> widths;
    int table = 0;
    for (int i = 0; i < Columns().Count(); ++i) {
        widths.append(TPDFDocument::CharCountWidth(Columns().Items(i)->Width + o.ColSpacing, o.DataFont.FontSize));
        table += widths.last();
    }
    // A wider table is laid out on a print box enlarged by the factor it is too wide, and every
    // page is scaled back by it, so no column falls off the paper.
    const int printWidth = print.Right - print.Left;
    double scale = 1.0;
    m_box = print;
    if (printWidth > 0 && table > printWidth) {
        scale = double(printWidth) / table;
        const double factor = double(table) / printWidth;
        m_box = {int(std::lround(print.Left * factor)), int(std::lround(print.Bottom * factor)), 0,
                 int(std::lround(print.Top * factor))};
        m_box.Right = m_box.Left + table;
    }
    m_x = {m_box.Left};
    for (int w : std::as_const(widths))
        m_x.append(m_x.last() + w);
    m_y = m_tableTop = m_box.Top;

    doc.MediaBox = o.PageOptions.PaperBox();
    doc.TrimBox = print;
    doc.ContentScale = scale;
    doc.BeginDoc();
    doc.NewPage();
    doc.LineWidth = o.GridLineWidth;
    doc.LineSpacing = o.RowSpacing;
    doc.SetLineColor(o.GridLineColor);
    m_begun = true;
    if (Header()->Count() > 0) {
        TextLines(*Header(), o.HeaderFont);
        m_y -= HalfSpacing(o.HeaderFont);
    }
    m_tableTop = m_y;
    doc.AddFont(o.DataFont);
    doc.AddFont(o.CaptionFont);
    doc.AddFont(o.HeaderFont);
    doc.AddFont(o.FooterFont);
}

void TZorbexPDF::WriteCaptionRow()
{
    TPDFDocument &doc = Document();
    const TPDFFont &font = m_options->CaptionFont;
    doc.SelectFont(font);
    HorizontalLine();
    m_y -= LineHeight(font);
    const int inset = CellInset(font);
    for (int i = 0; i < Columns().Count(); ++i) {
        QString caption;
        GetColCaption(i, caption);
        doc.TextOut(m_x[i] + inset, m_y, font.FontColor, caption);
    }
    m_y -= HalfSpacing(font);
    HorizontalLine();
}

void TZorbexPDF::WriteDataRow()
{
    TPDFDocument &doc = Document();
    const TPDFOptions &o = *m_options;
    const TPDFFont &font = o.DataFont;
    doc.SelectFont(font);
    if (m_y - RoundEven((1 + o.RowSpacing) * font.FontSize) < m_box.Bottom) {
        VerticalLines();
        m_y = m_tableTop = m_box.Top;
        StartPage(font.FontColor);
        HorizontalLine();
    }
    m_y -= LineHeight(font);
    const int inset = CellInset(font);
    for (int i = 0; i < Row().Count(); ++i) {
        TZorbexCol *cell = Row().Cells(i);
        const int c = cell->ColumnIndex;
        if (c < 0 || c + 1 >= m_x.size())
            continue;
        QString text;
        cell->GetValue(true, text);
        TZorbexColAlign align = Columns().Items(c)->Align;
        TFont cellFont;
        cellFont.Color = font.FontColor;
        TColor background = 0xFFFFFF;
        DoGetCellParams(RecordCounter(), c, text, align, cellFont, background);
        if (background != 0xFFFFFF)
            doc.FillRect(background, m_x[c], m_y - font.FontSize * o.RowSpacing / 2, m_x[c + 1] - m_x[c],
                         (1 + o.RowSpacing) * font.FontSize - o.GridLineWidth / 2.0);
        int x = m_x[c] + inset;
        if (align == caCenter)
            x += (TPDFDocument::CharCountWidth(Columns().Items(c)->Width, font.FontSize) - doc.TextWidth(text, font)) / 2;
        else if (align == caRight)
            x = m_x[c + 1] - inset - doc.TextWidth(text, font);
        doc.TextOut(x, m_y, cellFont.Color, text);
    }
    m_y -= HalfSpacing(font);
    HorizontalLine();
}

void TZorbexPDF::GetColData(TZorbexCol &Cell, QString &Text)
{
    TZorbexFormatText::GetColData(Cell, Text);
    // Values the column formats leave alone are escaped here.
    if (CellSkipsConversion(Cell))
        ConvertText(Text, Text);
}

void TZorbexPDF::EndExport()
{
    if (m_begun) {
        m_begun = false;
        if (m_y != m_box.Top)
            VerticalLines();
        if (Footer()->Count() > 0)
            TextLines(*Footer(), m_options->FooterFont);
        Document().EndDoc();
    }
    TZorbexFormatText::EndExport();
}

void TZorbexPDF::GetSpecialChars(QString &Chars)
{
    Chars = QStringLiteral("\\()");
}

void TZorbexPDF::ConvertText(const QString &Text, QString &Result)
{
    QString out;
    out.reserve(Text.size() + 4);
    for (QChar c : Text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('(') || c == QLatin1Char(')'))
            out += QLatin1Char('\\');
        out += c;
    }
    Result = out;
}
