#include "export/ZorbexPDF.h"

#include "platform/Exception.h"

#include <QRegularExpression>

#include <algorithm>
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
    m_captions.reset();
    m_rows.clear();
    TZorbexFormatText::BeginExport();
    TPDFDocument &doc = Document();
    const TPDFOptions &o = *m_options;
    m_box = o.PageOptions.PrintBox();
    const int printWidth = std::max(1, m_box.Right - m_box.Left);

    // Columns side by side while they fit the print box's width; the next ones on pages of their
    // own. A column wider than the page is as wide as the page (its text wraps).
    m_x = {m_box.Left};
    m_groups.clear();
    int first = 0;
    // A column holds its width in characters at the width of the data font's digits where they
    // are wider than the average character, so that numbers and dates of that many characters
    // fit without wrapping; the spacing is in average characters.
    const double digit = doc.TextWidth(QString(100, QLatin1Char('0')), o.DataFont) / 100.0;
    const double average = TPDFDocument::CharCountWidth(100, o.DataFont.FontSize) / 100.0;
    const double perChar = std::max(digit, average);
    // A number or date is never split inside a word: its column is as wide as its widest word.
    const auto measure = [&](const QString &Word) { return doc.TextWidth(Word, o.DataFont); };
    const QStringList widest = Columns().WidestValueWords(measure);
    const int insets = 2 * CellInset(o.DataFont) + 1;
    for (int i = 0; i < Columns().Count(); ++i) {
        const int width = std::min(printWidth, std::max(int(std::lround(Columns().Items(i)->Width * perChar
                                                                        + o.ColSpacing * average)),
                                                        measure(widest.value(i)) + insets));
        if (i > first && m_x.last() + width > m_box.Left + printWidth) {
            // The position before keeps the previous group's right edge; this column starts a
            // group at the left again (ColumnLeft).
            m_groups.append({first, i - 1});
            first = i;
            m_x.append(m_box.Left + width);
            continue;
        }
        m_x.append(m_x.last() + width);
    }
    if (Columns().Count() > 0)
        m_groups.append({first, Columns().Count() - 1});
    m_y = m_tableTop = m_box.Top;
    m_used = 0;
    m_firstPage = true;

    doc.MediaBox = o.PageOptions.PaperBox();
    doc.TrimBox = m_box;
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

QStringList TZorbexPDF::WrapText(TPDFDocument &Document, const QString &Text, const TPDFFont &Font, int Width)
{
    QStringList lines;
    // The escaped text's units: an escape and its character are one.
    const auto units = [](const QString &T) {
        QStringList u;
        for (qsizetype i = 0; i < T.size(); ++i) {
            if (T[i] == QLatin1Char('\\') && i + 1 < T.size()) {
                u << T.mid(i, 2);
                ++i;
            } else if (T[i].isHighSurrogate() && i + 1 < T.size()) {
                u << T.mid(i, 2);
                ++i;
            } else {
                u << QString(T[i]);
            }
        }
        return u;
    };
    QString plain = Text;
    plain.remove(QLatin1Char('\r'));
    for (const QString &paragraph : plain.split(QLatin1Char('\n'))) {
        if (Document.TextWidth(paragraph, Font) <= Width) {
            lines << paragraph;
            continue;
        }
        QString line;
        const QStringList all = units(paragraph);
        qsizetype i = 0;
        while (i < all.size()) {
            // The longest run of units that fits; back to its last blank when there is one.
            QString candidate;
            qsizetype j = i, lastBlank = -1;
            while (j < all.size()) {
                const QString next = candidate + all[j];
                if (!candidate.isEmpty() && Document.TextWidth(next, Font) > Width)
                    break;
                candidate = next;
                if (all[j] == QStringLiteral(" "))
                    lastBlank = j;
                ++j;
            }
            if (j < all.size() && lastBlank > i) {
                candidate.clear();
                for (qsizetype k = i; k < lastBlank; ++k)
                    candidate += all[k];
                j = lastBlank + 1;
            }
            lines << candidate;
            i = j;
        }
    }
    return lines;
}

TZorbexPDF::TPendingRow TZorbexPDF::LayRow(const QList<TPendingCell> &Cells, const TPDFFont &Font, bool Caption)
{
    TPendingRow row;
    row.Caption = Caption;
    row.Cells = Cells;
    int lines = 1;
    const int inset = CellInset(Font);
    TPDFDocument &doc = Document();
    for (int c = 0; c < row.Cells.size() && c + 1 < m_x.size(); ++c) {
        const int width = std::max(1, ColumnRight(c) - ColumnLeft(c) - 2 * inset);
        TPendingCell &cell = row.Cells[c];
        const QString text = cell.Lines.join(QLatin1Char('\n'));
        TPDFFont font = Font;
        if (!Caption && Columns().Items(c)->IsNumericOrDate) {
            // Columns are as wide as their numbers; only one wider than the page is set smaller.
            static const QRegularExpression blanks(QStringLiteral("\\s+"));
            const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
            const auto widestIn = [&](const TPDFFont &F) {
                int widest = 0;
                for (const QString &word : words)
                    widest = std::max(widest, doc.TextWidth(word, F));
                return widest;
            };
            if (const int widest = widestIn(Font); widest > width) {
                font.FontSize = std::max(1, int(qint64(Font.FontSize) * width / widest));
                while (font.FontSize > 1 && widestIn(font) > width)
                    --font.FontSize;
                cell.FontSize = font.FontSize;
            }
        }
        cell.Lines = WrapText(doc, text, font, width);
        lines = std::max<int>(lines, int(cell.Lines.size()));
    }
    row.Height = lines * LineHeight(Font) + HalfSpacing(Font);
    return row;
}

void TZorbexPDF::WriteCaptionRow()
{
    const TPDFFont &font = m_options->CaptionFont;
    QList<TPendingCell> cells;
    for (int i = 0; i < Columns().Count(); ++i) {
        TPendingCell cell;
        QString caption;
        GetColCaption(i, caption);
        cell.Lines = {caption};
        cell.Color = font.FontColor;
        cells << cell;
    }
    m_captions = LayRow(cells, font, true);
    m_used = m_captions->Height;
}

void TZorbexPDF::WriteDataRow()
{
    const TPDFOptions &o = *m_options;
    const TPDFFont &font = o.DataFont;
    QList<TPendingCell> cells(Columns().Count());
    for (int i = 0; i < Row().Count(); ++i) {
        TZorbexCol *cell = Row().Cells(i);
        const int c = cell->ColumnIndex;
        if (c < 0 || c >= cells.size())
            continue;
        QString text;
        cell->GetValue(true, text);
        TZorbexColAlign align = Columns().Items(c)->Align;
        TFont cellFont;
        cellFont.Color = font.FontColor;
        TColor background = 0xFFFFFF;
        DoGetCellParams(RecordCounter(), c, text, align, cellFont, background);
        cells[c] = {{text}, align, cellFont.Color, background};
    }
    TPendingRow row = LayRow(cells, font, false);
    // The room a page has for rows below the caption row.
    const int pageRoom = m_box.Top - m_box.Bottom - (m_captions ? m_captions->Height : 0);
    // A row that fits on a page goes on the next pages when it does not fit below the ones held.
    if (!m_rows.isEmpty() && row.Height <= pageRoom && m_tableTop - m_used - row.Height < m_box.Bottom)
        FlushPages();
    // A taller one fills the page with the lines that fit and goes on over the next pages.
    const int lineHeight = LineHeight(font), half = HalfSpacing(font);
    while (m_tableTop - m_used - row.Height < m_box.Bottom) {
        const int fit = (m_tableTop - m_used - m_box.Bottom - half) / lineHeight;
        if (fit < 1) {
            // Not a line fits below the rows held; on a page of its own it must go as it is.
            if (m_rows.isEmpty())
                break;
            FlushPages();
            continue;
        }
        TPendingRow rest = row;
        int restLines = 0;
        for (int c = 0; c < row.Cells.size(); ++c) {
            row.Cells[c].Lines = row.Cells[c].Lines.mid(0, fit);
            rest.Cells[c].Lines = rest.Cells[c].Lines.mid(fit);
            restLines = std::max<int>(restLines, int(rest.Cells[c].Lines.size()));
        }
        row.Height = fit * lineHeight + half;
        rest.Height = restLines * lineHeight + half;
        rest.Continued = true;
        m_used += row.Height;
        m_rows << row;
        FlushPages();
        row = rest;
    }
    m_used += row.Height;
    m_rows << row;
}

int TZorbexPDF::ColumnLeft(int Column) const
{
    // Positions per group: a group's first column starts at its own left.
    for (const auto &g : m_groups)
        if (Column >= g.first && Column <= g.second)
            return Column == g.first ? m_box.Left : m_x[Column];
    return m_x.value(Column);
}

int TZorbexPDF::ColumnRight(int Column) const
{
    return m_x.value(Column + 1);
}

void TZorbexPDF::DrawRow(const TPendingRow &Row, int First, int Last, int &Y)
{
    TPDFDocument &doc = Document();
    const TPDFOptions &o = *m_options;
    const TPDFFont &font = Row.Caption ? o.CaptionFont : o.DataFont;
    doc.SelectFont(font);
    const int inset = CellInset(font);
    const int lineHeight = LineHeight(font);
    for (int c = First; c <= Last && c < Row.Cells.size(); ++c) {
        const TPendingCell &cell = Row.Cells[c];
        const int left = ColumnLeft(c), right = ColumnRight(c);
        if (cell.Background != 0xFFFFFF)
            doc.FillRect(cell.Background, left, Y - Row.Height, right - left, Row.Height - o.GridLineWidth / 2.0);
        int y = Y;
        TPDFFont cellFont = font;
        if (cell.FontSize > 0) {
            cellFont.FontSize = cell.FontSize;
            doc.SelectFont(cellFont);
        }
        for (const QString &line : cell.Lines) {
            y -= lineHeight;
            int x = left + inset;
            // Captions stand on the left; values as their column aligns them.
            if (!Row.Caption && cell.Align == caCenter)
                x = left + (right - left - doc.TextWidth(line, cellFont)) / 2;
            else if (!Row.Caption && cell.Align == caRight)
                x = right - inset - doc.TextWidth(line, cellFont);
            doc.TextOut(x, y, cell.Color, line);
        }
        if (cell.FontSize > 0)
            doc.SelectFont(font);
    }
    Y -= Row.Height;
    doc.DrawLine(o.GridLineColor, ColumnLeft(First), Y, ColumnRight(Last), Y);
}

void TZorbexPDF::FlushPages()
{
    TPDFDocument &doc = Document();
    const TPDFOptions &o = *m_options;
    const double half = o.GridLineWidth / 2.0;
    for (int g = 0; g < m_groups.size(); ++g) {
        const auto [first, last] = m_groups[g];
        const bool open = g == 0 && m_firstPage;
        // The columns of a page where only a taller cell of another page goes on get no page.
        const bool empty = std::all_of(m_rows.cbegin(), m_rows.cend(), [&](const TPendingRow &Row) {
            if (!Row.Continued)
                return false;
            for (int c = first; c <= last && c < Row.Cells.size(); ++c)
                if (!Row.Cells[c].Lines.isEmpty())
                    return false;
            return true;
        });
        if (empty && !m_rows.isEmpty() && !open)
            continue;
        if (!open)
            StartPage(o.DataFont.FontColor);
        int y = m_tableTop;
        doc.DrawLine(o.GridLineColor, ColumnLeft(first), y, ColumnRight(last), y);
        if (m_captions)
            DrawRow(*m_captions, first, last, y);
        for (const TPendingRow &row : std::as_const(m_rows))
            DrawRow(row, first, last, y);
        for (int c = first; c <= last + 1; ++c) {
            const int x = c <= last ? ColumnLeft(c) : ColumnRight(last);
            doc.DrawLine(o.GridLineColor, x, m_tableTop + half, x, y - half);
        }
        m_y = y;
    }
    m_rows.clear();
    m_firstPage = false;
    // The next pages hold the table from their top, the caption row first again.
    m_tableTop = m_box.Top;
    m_used = m_captions ? m_captions->Height : 0;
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
        if (!m_rows.isEmpty() || m_captions)
            FlushPages();
        if (Footer()->Count() > 0)
            TextLines(*Footer(), m_options->FooterFont);
        Document().EndDoc();
        NoteMissing();
    }
    TZorbexFormatText::EndExport();
}

void TZorbexPDF::NoteMissing()
{
    for (const char32_t ch : Document().MissingCharacters())
        AddNote(QStringLiteral("No installed font holds the character \u201C%1\u201D (U+%2): the PDF file shows "
                               "\u201C?\u201D in its place.")
                    .arg(QString::fromUcs4(&ch, 1), QStringLiteral("%1").arg(uint(ch), 4, 16, QLatin1Char('0')).toUpper()));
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
