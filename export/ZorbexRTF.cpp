/*
 * Writes a table export as an RTF document whose font and colour tables are filled while the text
 * is being written. TZorbexRTFWriter therefore collects the body in a temporary file, notes where
 * the two tables belong, and puts them in when Finish copies the body to the target stream.
 * TZorbexRTF opens the document in BeginExport, splits columns that do not fit the page into
 * several tables, and spreads each row over them. Rows of the first table go straight to the body,
 * those of the others to temporary files that CloseDocument appends before the footer.
 */
#include "export/ZorbexRTF.h"

#include "export/ZorbexCommon.h"
#include "platform/Exception.h"

#include <QFontMetricsF>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>
#include <new>

// ---- escaping -------------------------------------------------------------------------------

namespace {
void AppendUnicode(QString &Out, QStringView Character)
{
    // The fallback a reader without Unicode shows: the 1252 byte when the character has one.
    QStringEncoder encoder("windows-1252", QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(Character);
    const int fallback = !encoder.hasError() && bytes.size() == 1 && bytes.at(0) != '?' ? uchar(bytes.at(0)) : 0x3f;
    for (QChar unit : Character)
        Out += QStringLiteral("\\u%1").arg(int(qint16(unit.unicode())));
    Out += QStringLiteral("\\'%1").arg(fallback, 2, 16, QLatin1Char('0'));
}

// Non-ASCII characters are converted either way. Markup decides whether backslashes and braces are
// escaped too; without it they pass through and act as RTF codes.
QString Escaped(QStringView Text, bool Markup)
{
    QString out;
    out.reserve(Text.size() + 8);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c.unicode() > 127) {
            // Each half of a pair gets its own fallback, so a reader skipping one byte per
            // "\uN" stays in step.
            if (c.isHighSurrogate() && i + 1 < Text.size() && Text.at(i + 1).isLowSurrogate()) {
                AppendUnicode(out, Text.mid(i, 1));
                AppendUnicode(out, Text.mid(i + 1, 1));
                ++i;
            } else {
                AppendUnicode(out, Text.mid(i, 1));
            }
        } else if (Markup && (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))) {
            out += QLatin1Char('\\');
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// Returns control words without a closing blank, or an empty string for no styles. The caller has
// to end the last word before text follows.
QString StyleText(TFontStyles Styles)
{
    QString s;
    if (Styles.contains(fsBold))
        s += QStringLiteral("\\b");
    if (Styles.contains(fsItalic))
        s += QStringLiteral("\\i");
    if (Styles.contains(fsUnderline))
        s += QStringLiteral("\\ul");
    if (Styles.contains(fsStrikeOut))
        s += QStringLiteral("\\strike");
    return s;
}

constexpr TColor kWhite = 0xFFFFFF;
} // namespace

QString RTFEscape(QStringView Text)
{
    return Escaped(Text, true);
}

QString RTFUnicode(QStringView Text)
{
    return Escaped(Text, false);
}

// ---- writer ---------------------------------------------------------------------------------

TZorbexRTFWriter::TZorbexRTFWriter(TZorbex *Owner, QIODevice *Stream) : TZorbexWriter(Owner, Stream), m_target(Stream)
{
    if (!m_body.open())
        throw Exception(QStringLiteral("Cannot create a temporary file for the RTF export. %1").arg(m_body.errorString()));
    // From here on output goes to the temporary file. The font and colour tables stand ahead of
    // the text but are complete only after it, so the target gets nothing before Finish.
    SetStream(&m_body);
}

TZorbexRTFWriter::~TZorbexRTFWriter() = default;

void TZorbexRTFWriter::AlignToStr(TZorbexColAlign Align, QString &Text)
{
    switch (Align) {
    case caLeft:
        Text = QStringLiteral("\\ql");
        break;
    case caCenter:
        Text = QStringLiteral("\\qc");
        break;
    case caRight:
        Text = QStringLiteral("\\qr");
        break;
    default:
        // No code at all leaves the paragraph with the left alignment that \pard resets it to.
        Text.clear();
        break;
    }
}

void TZorbexRTFWriter::WriteHeader()
{
    QString charSet = QStringLiteral("\\%1").arg(m_header.CharSet);
    // Without the code page a reader takes the bytes in its own; the text is 7-bit, the
    // fallbacks are 1252.
    if (m_header.CharSet == QLatin1String("ansi"))
        charSet += QStringLiteral("\\ansicpg1252");
    WriteLn(QStringLiteral("\\rtf%1%2\\deff%3\\deftab%4")
                .arg(m_header.Version)
                .arg(charSet)
                .arg(m_header.DefaultFont)
                .arg(m_header.DefTab));
}

// Notes the body's current position as the place for a table; a negative At means not yet marked.
// A second call keeps the first place, and a call after Finish throws because the tables are
// already written.
void TZorbexRTFWriter::MarkTable(qint64 &At)
{
    if (m_finished)
        throw Exception(QStringLiteral("The RTF document is already finished"));
    if (At < 0)
        At = m_body.pos();
}

void TZorbexRTFWriter::WriteFontTable()
{
    MarkTable(m_fontTableAt);
}

void TZorbexRTFWriter::WriteColorTable()
{
    MarkTable(m_colorTableAt);
}

QString TZorbexRTFWriter::FontTableText() const
{
    // Family and name are filled in by one two-argument arg call, so a percent sign with a digit
    // in a font name is not taken for a placeholder. An entry reads {\f0\fnil Arial;}.
    QString s = QStringLiteral("{\\fonttbl");
    for (const TRTFFontTableItem &f : m_fonts)
        s += QStringLiteral("{\\f%1\\f%2 %3;}").arg(f.Index).arg(f.Family, RTFEscape(f.Name));
    return s + QStringLiteral("}\r\n");
}

// A colour has no number of its own in the table: its position in m_colors is what \cf and \cbpat
// refer to, so entries must not be reordered or removed once text has used them.
QString TZorbexRTFWriter::ColorTableText() const
{
    QString s = QStringLiteral("{\\colortbl");
    for (const TRTFColorTableItem &c : m_colors)
        s += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.Red).arg(c.Green).arg(c.Blue);
    return s + QStringLiteral("}\r\n");
}

// Finds the font by name, ignoring case, or adds it, which works at any point before Finish
// because the table is written last. The codes are returned in Text whether or not they are also
// written.
void TZorbexRTFWriter::FontToRTF(const TFont &Font, bool WriteIt, QString &Text)
{
    const auto found = std::find_if(m_fonts.cbegin(), m_fonts.cend(), [&](const TRTFFontTableItem &f) {
        return f.Name.compare(Font.Name, Qt::CaseInsensitive) == 0;
    });
    int index;
    if (found != m_fonts.cend()) {
        index = found->Index;
    } else {
        // A new font takes the highest index in use plus one, so it cannot clash with the numbers
        // BeginExport assigns.
        index = 0;
        for (const TRTFFontTableItem &f : m_fonts)
            index = std::max(index, f.Index + 1);
        AddFont({index, QStringLiteral("nil"), Font.Name});
    }
    // \fs counts half points, hence the doubling. With the initial options both fonts are Arial,
    // the search stops at index 0, and size 10 gives \f0\fs20.
    Text = QStringLiteral("\\f%1\\fs%2").arg(index).arg(Font.Size * 2);
    if (WriteIt)
        WriteLn(Text);
}

void TZorbexRTFWriter::ColorToRTF(TColor Color, bool Background, QString &Text)
{
    // TColor holds red in its lowest byte, then green, then blue: 0x0000FF is pure red. Higher
    // bits are dropped.
    const TRTFColorTableItem rgb{int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF)};
    const auto found = std::find_if(m_colors.cbegin(), m_colors.cend(), [&](const TRTFColorTableItem &c) {
        return c.Red == rgb.Red && c.Green == rgb.Green && c.Blue == rgb.Blue;
    });
    qsizetype index = found - m_colors.cbegin();
    if (found == m_colors.cend()) {
        AddColor(rgb);
        // Relies on AddColor having appended the entry at the end of m_colors.
        index = m_colors.size() - 1;
    }
    Text = (Background ? QStringLiteral("\\cbpat%1") : QStringLiteral("\\cf%1")).arg(index);
}

void TZorbexRTFWriter::Finish()
{
    if (m_finished)
        return;
    // Set before the work starts, so no later call copies the body a second time, even after an
    // exception.
    m_finished = true;
    if (!m_target)
        return;
    // Text to insert into the body once the copy has reached offset At.
    struct Piece {
        qint64 At;
        QByteArray Text;
    };
    QList<Piece> pieces;
    if (m_fontTableAt >= 0)
        pieces.append({m_fontTableAt, Encode(FontTableText())});
    if (m_colorTableAt >= 0)
        pieces.append({m_colorTableAt, Encode(ColorTableText())});
    // Font table first where both stand at one place, as they were written.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) { return a.At < b.At; });
    // A last piece without text makes the loop copy what follows the tables. With both tables at
    // 50 and a body of 900 bytes, it copies 0 to 50, writes both tables, then copies 50 to 900.
    pieces.append({m_body.size(), QByteArray()});

    // Must come before the first WriteBytes; otherwise the copy would go back into the body it is
    // read from.
    SetStream(m_target);
    if (!m_body.seek(0))
        throw Exception(QStringLiteral("Cannot read the RTF export back. %1").arg(m_body.errorString()));
    constexpr qint64 kChunk = 1 << 20;
    QByteArray buffer;
    try {
        buffer.resize(kChunk);
    } catch (const std::bad_alloc &) {
        throw Exception(QStringLiteral("VirtualAlloc failed! :-("));
    }
    for (const Piece &piece : pieces) {
        while (m_body.pos() < piece.At) {
            const qint64 n = m_body.read(buffer.data(), std::min(kChunk, piece.At - m_body.pos()));
            // Zero counts as a failure too: the piece's offset is not reached yet, and the loop
            // would never end on a read that brings nothing.
            if (n <= 0)
                throw Exception(QStringLiteral("Cannot read the RTF export back. %1").arg(m_body.errorString()));
            WriteBytes(buffer.constData(), n);
        }
        WriteBytes(piece.Text);
    }
}

// Copies a whole part to the writer's current stream. The part is read from its start, wherever
// writing left its position.
void TZorbexRTFWriter::AppendPart(QIODevice *Part)
{
    if (!Part->seek(0))
        throw Exception(QStringLiteral("Cannot read the RTF export back. %1").arg(Part->errorString()));
    while (!Part->atEnd()) {
        const QByteArray chunk = Part->read(1 << 20);
        // The device is not at its end here, so an empty read means an error; without the throw
        // the loop would repeat forever.
        if (chunk.isEmpty())
            throw Exception(QStringLiteral("Cannot read the RTF export back. %1").arg(Part->errorString()));
        WriteBytes(chunk);
    }
}

// ---- options --------------------------------------------------------------------------------

TRTFOptions::TRTFOptions()
{
    m_defaultFont.Name = QStringLiteral("Arial");
    m_defaultFont.Size = 10;
    // Taken over after name and size are set, so the two fonts differ only in the bold added next.
    m_headerFont.Assign(&m_defaultFont);
    m_headerFont.Style.include(fsBold);
}

void TRTFOptions::SetDefaultFont(const TFont *Value)
{
    if (Value)
        m_defaultFont.Assign(Value);
}

void TRTFOptions::SetHeaderFont(const TFont *Value)
{
    if (Value)
        m_headerFont.Assign(Value);
}

void TRTFOptions::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TRTFOptions *>(Source);
    // The cast gives null for a null Source as well as for another class; both are left to the
    // base class.
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    m_defaultFont.Assign(&other->m_defaultFont);
    m_headerFont.Assign(&other->m_headerFont);
}

// ---- exporter -------------------------------------------------------------------------------

TZorbexRTF::TZorbexRTF(QObject *Owner) : TZorbexFormatText(Owner), m_options(std::make_unique<TRTFOptions>()) {}

TZorbexRTF::~TZorbexRTF() = default;

void TZorbexRTF::SetOptions(TRTFOptions *Value)
{
    if (Value)
        m_options->Assign(Value);
}

TZorbexRTFWriter &TZorbexRTF::RTFWriter() const
{
    auto *writer = dynamic_cast<TZorbexRTFWriter *>(Writer());
    // Covers a missing writer and one of another type, since the cast gives null for both.
    if (!writer)
        throw Exception(QStringLiteral("The RTF export has no RTF writer"));
    return *writer;
}

void TZorbexRTF::BeginExport()
{
    // Reset for each run, or the guard in CloseDocument would leave a second export without its
    // end.
    m_closed = false;
    TZorbexFormatText::BeginExport();
    TZorbexRTFWriter &w = RTFWriter();
    const TFont &defaultFont = m_options->DefaultFontRef();
    const TFont &headerFont = m_options->HeaderFontRef();
    w.WriteOpenBrace();
    w.WriteHeader();
    // The header font gets 0 and the default font 1. Both are added before the first FontToRTF
    // call, which would otherwise number them itself.
    w.AddFont({0, QStringLiteral("nil"), headerFont.Name});
    w.AddFont({1, QStringLiteral("nil"), defaultFont.Name});
    w.WriteFontTable();
    // Black becomes colour 0, as the table is written without an empty first entry.
    w.AddColor({0, 0, 0});
    w.WriteColorTable();
    QString text;
    w.FontToRTF(defaultFont, true, text);
    // Sizes are in twips, 1440 to the inch: 11906 × 16838 is A4. PrintableWidth uses the same two
    // numbers, so they must change together.
    if (m_options->PageOrientation() == poLandscape) {
        w.WriteLn(QStringLiteral("\\landscape"));
        w.WriteLn(QStringLiteral("\\paperw16838"));
        w.WriteLn(QStringLiteral("\\paperh11906"));
    } else {
        w.WriteLn(QStringLiteral("\\paperw11906"));
        w.WriteLn(QStringLiteral("\\paperh16838"));
    }
    for (const QString &line : Header()->List()) {
        w.WriteLn(RTFUnicode(line));
        w.WriteParagraph();
    }
    w.WriteParagraph();
    LayOutTables();
    // The first table's rows follow here; the others' go aside, each after a paragraph of its
    // own, and join the document at its end.
    for (size_t t = 0; t < m_tables.size(); ++t) {
        TTable &table = m_tables[t];
        if (t > 0) {
            table.Rows = std::make_unique<QTemporaryFile>();
            if (!table.Rows->open())
                throw Exception(QStringLiteral("Cannot create a temporary file for the RTF export. %1").arg(table.Rows->errorString()));
            w.BeginPart(table.Rows.get());
            w.WriteLn(QStringLiteral("\\pard"));
            w.WriteParagraph();
        }
        // The row definition is written once per table; later rows carry only cells and \row and
        // keep using it. The left edge of 36 is also the starting point for the cell edges in
        // LayOutTables.
        w.WriteLn(QStringLiteral("\\trowd\\trql\\trgaph0\\trleft36"));
        for (qint64 x : std::as_const(table.Right)) {
            w.WriteLn(QStringLiteral("\\clbrdrl\\brdrth \\clbrdrr\\brdrth \\clbrdrt\\brdrth \\clbrdrb\\brdrth"));
            w.WriteLn(QStringLiteral("\\cellx%1").arg(x));
        }
        if (t > 0)
            w.EndPart();
    }
    // A run aborted by OnBeginExport ends here without EndExport; the file is still whole.
    if (Aborted())
        CloseDocument();
}

int TZorbexRTF::PrintableWidth() const
{
    // The document sets no margins, so RTF's default of 1800 twips a side applies. That leaves
    // 11906 - 3600 - 36 = 8270 twips in portrait and 13202 in landscape.
    constexpr int kMargins = 2 * 1800, kIndent = 36;
    return (m_options->PageOrientation() == poLandscape ? 16838 : 11906) - kMargins - kIndent;
}

// Measures a least and a natural width for each column, fills tables from left to right by least
// width, then fixes the cell edges of each table. The result in m_tables drives every row written
// afterwards.
void TZorbexRTF::LayOutTables()
{
    m_tables.clear();
    const int count = Columns().Count();
    const TFont &defaultFont = m_options->DefaultFontRef();
    const TFont &headerFont = m_options->HeaderFontRef();
    // A column's width in characters at the width of the caption font's "X" (15 twips a pixel).
    const qint64 pixels = TextExtentOnScreen(QStringLiteral("X"), headerFont);
    // The least width: the widest word of the caption, of NULL's text, the widest number and
    // the widest short word of a text (the words a reader should not break) in its font, the cell's insets
    // (\\li30\\ri30) and a tenth more for a reader's own measure of the font.
    const QFontMetricsF header(ZorbexQFont(headerFont)), data(ZorbexQFont(defaultFont));
    // Converts font units to twips: 16 pixels at 96 dpi are 16 × 1440 / 96 = 240. The lower bound
    // of 1 avoids a division by zero.
    const auto twips = [](const QFontMetricsF &Metrics, const QString &Word) {
        return Metrics.horizontalAdvance(Word) * 1440.0 / std::max<qreal>(1, Metrics.fontDpi());
    };
    constexpr int kShortWord = 12;
    const QStringList widest =
        Columns().WidestValueWords([&](const QString &Word) { return data.horizontalAdvance(Word); }, kShortWord, false);
    const QStringList nullWords = Formats()->NullString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int printable = PrintableWidth();
    QList<double> least(count), natural(count);
    for (int i = 0; i < count; ++i) {
        double words = twips(data, widest.value(i));
        for (const QString &word : Columns().Items(i)->Caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            words = std::max(words, twips(header, word));
        for (const QString &word : nullWords)
            words = std::max(words, twips(data, word));
        // A widest word of 1005 twips gives 1105.5, rounded up to 1106, plus 60 for the insets:
        // 1166. The cap at the printable width lets even the widest column fit a table of its own.
        least[i] = std::min<double>(printable, std::ceil(words * 1.1) + 60);
        // Ten characters with an X of 8 pixels give 10 × 8 × 15 + 10 = 1210 twips, unless the
        // least width is larger.
        natural[i] = std::max(least[i], double(qint64(Columns().Items(i)->Width) * pixels * 15 + 10));
    }
    // Columns side by side while their least widths fit the page.
    TTable table;
    double used = 0;
    const auto close = [&] {
        // Wider than the page: the columns are scaled to it, none below its least width.
        QList<double> width;
        double total = 0;
        for (int i : std::as_const(table.Columns)) {
            width << natural[i];
            total += natural[i];
        }
        if (total > printable) {
            QList<bool> fixed(width.size(), false);
            // Each pass shares the room left by fixed columns in proportion to natural width and
            // fixes those that fall below their least. Naturals 10000 and 2000 with leasts 1000
            // and 1500 on 8270 first give 6891 and 1378; the second is fixed at 1500 and the first
            // then gets 6770. Every repeat fixes at least one more column, so the loop ends.
            for (bool again = true; again;) {
                again = false;
                double room = printable, share = 0;
                for (int k = 0; k < width.size(); ++k) {
                    if (fixed[k])
                        room -= least[table.Columns[k]];
                    else
                        share += natural[table.Columns[k]];
                }
                for (int k = 0; k < width.size(); ++k) {
                    const int i = table.Columns[k];
                    if (fixed[k])
                        continue;
                    width[k] = share > 0 ? natural[i] * room / share : least[i];
                    if (width[k] < least[i]) {
                        fixed[k] = true;
                        width[k] = least[i];
                        again = true;
                    }
                }
            }
        }
        // \cellx takes the right edge of a cell, not its width, so widths are added up from the
        // row's left edge: 6770 and 1500 give 6806 and 8306. Rounding down keeps the last edge
        // within the printable width.
        qint64 x = 36;
        for (double w : std::as_const(width)) {
            x += qint64(std::floor(w));
            table.Right << x;
        }
        m_tables.push_back(std::move(table));
        // The moved-from table is replaced by a fresh one, so the next group starts without
        // columns or edges.
        table = TTable();
        used = 0;
    };
    for (int i = 0; i < count; ++i) {
        // Least widths decide, so columns are narrowed before a table is split. On 8270 twips,
        // leasts of 4000, 3000 and 2000 put two columns in the first table and the third in a new
        // one. An empty table accepts its column without the test.
        if (!table.Columns.isEmpty() && used + least[i] > printable)
            close();
        table.Columns << i;
        used += least[i];
    }
    // With no columns at all one empty table is still made, so the first table exists for
    // BeginExport and WriteDataRow.
    if (!table.Columns.isEmpty() || m_tables.empty())
        close();
}

// Cells is indexed by column, and each table takes the entries of its own columns. Every call adds
// one row to every table, which keeps their rows in step. Before, when not empty, goes on a line
// ahead of each row.
void TZorbexRTF::WriteTableRows(const QStringList &Cells, const QString &Before)
{
    TZorbexRTFWriter &w = RTFWriter();
    for (size_t t = 0; t < m_tables.size(); ++t) {
        const TTable &table = m_tables[t];
        m_rowText.resize(0);
        for (int i : table.Columns)
            m_rowText += Cells.value(i);
        m_rowText += QStringLiteral("\\row");
        if (t > 0)
            w.BeginPart(table.Rows.get());
        if (!Before.isEmpty())
            w.WriteLn(Before);
        w.WriteLn(m_rowText);
        if (t > 0)
            w.EndPart();
    }
}

// Sets the default face and size outside any cell. The \pard that opens a cell resets paragraph
// settings only, so cells without a font code of their own keep this font.
void TZorbexRTF::BeforeExport()
{
    QString text;
    RTFWriter().FontToRTF(m_options->DefaultFontRef(), true, text);
}

void TZorbexRTF::WriteCaptionRow()
{
    QString font;
    RTFWriter().FontToRTF(m_options->HeaderFontRef(), false, font);
    QStringList cells;
    for (int i = 0; i < Columns().Count(); ++i) {
        QString text;
        GetColCaption(i, text);
        cells << text;
    }
    // The header font's codes go ahead of the row in each table, because a table set aside does
    // not continue the first table's text.
    WriteTableRows(cells, font);
    // The tables aside switch to the data's font after their caption row, as BeforeExport does
    // for the first.
    if (m_tables.size() > 1) {
        QString dataFont;
        RTFWriter().FontToRTF(m_options->DefaultFontRef(), false, dataFont);
        TZorbexRTFWriter &w = RTFWriter();
        for (size_t t = 1; t < m_tables.size(); ++t) {
            w.BeginPart(m_tables[t].Rows.get());
            w.WriteLn(dataFont);
            w.EndPart();
        }
    }
}

void TZorbexRTF::GetColCaption(int Index, QString &Text)
{
    QString caption;
    TZorbexFormatText::GetColCaption(Index, caption);
    // The braces limit the style to this caption; \cell stands outside them and closes the cell.
    Text = QStringLiteral("\\pard\\intbl\\li30\\ri30{") + StyleText(m_options->HeaderFontRef().Style) + QLatin1Char(' ')
           + caption + QStringLiteral("}\\cell");
}

void TZorbexRTF::GetColData(TZorbexCol &Cell, QString &Text)
{
    TZorbexFormatText::GetColData(Cell, Text);
    // Every line break, not only CR LF: readers skip a bare LF or CR, which would join the lines.
    // The blank after the control word ends it; one before it would be part of the value.
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\\par "));
    // The CR LF pair has to be replaced before the single characters, or one line break would
    // become two \par.
    Text.replace(QLatin1Char('\n'), QStringLiteral("\\par "));
    Text.replace(QLatin1Char('\r'), QStringLiteral("\\par "));

    const TFont &defaultFont = m_options->DefaultFontRef();
    // A separate font object, so changes made for one cell do not reach the options or the next
    // cell.
    TFont cellFont;
    cellFont.Assign(&defaultFont);
    TZorbexColAlign align = Cell.ColumnIndex >= 0 && Cell.ColumnIndex < Columns().Count()
                                ? Columns().Items(Cell.ColumnIndex)->Align
                                : caLeft;
    TColor background = kWhite;
    // What this call leaves in Text goes into the cell as it is, with no escaping or line break
    // handling afterwards.
    DoGetCellParams(RecordCounter(), Cell.ColumnIndex, Text, align, cellFont, background);

    TZorbexRTFWriter &w = RTFWriter();
    QString alignText, fontText, colorText, backText;
    w.AlignToStr(align, alignText);
    if (cellFont.Name.compare(defaultFont.Name, Qt::CaseInsensitive) != 0)
        w.FontToRTF(cellFont, false, fontText);
    if (cellFont.Color != defaultFont.Color)
        w.ColorToRTF(cellFont.Color, false, colorText);
    // The default font's styles are joined in because BeforeExport writes only face and size. A
    // cell can therefore add styles but not drop those of the default font.
    TFontStyles styles = cellFont.Style;
    for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        if (defaultFont.Style.contains(s))
            styles.include(s);
    // White stands for no shading, so such cells need neither \cbpat nor an entry in the colour
    // table.
    if (background != kWhite)
        w.ColorToRTF(background, true, backText);
    QString fmt = fontText + colorText + StyleText(styles);
    // The blank ends the last control word; without it bold and the value 12 would run together as
    // \b12. With no codes there must be no blank, as it would show in the cell.
    if (!fmt.isEmpty())
        fmt += QLatin1Char(' ');
    // Shading and alignment are paragraph settings and follow \pard, which clears those of the
    // cell before. Font, colour and style sit inside the braces and end with the cell.
    Text = QStringLiteral("\\pard\\intbl\\li30\\ri30") + backText + alignText + QLatin1Char('{') + fmt + Text
           + QStringLiteral("}\\cell");
}

void TZorbexRTF::WriteDataRow()
{
    // A single table takes the row as one text; only several tables need the cells apart.
    if (m_tables.size() == 1) {
        GetDataRowText(true, m_rowText);
        m_rowText += QStringLiteral("\\row");
        RTFWriter().WriteLn(m_rowText);
        return;
    }
    QStringList cells(Columns().Count());
    for (int i = 0; i < Row().Count(); ++i) {
        TZorbexCol &cell = *Row().Cells(i);
        // Values are placed by column index, not by position in the row, as WriteTableRows looks
        // them up that way. Cells whose index matches no column are left out.
        if (cell.ColumnIndex >= 0 && cell.ColumnIndex < cells.size())
            cell.GetValue(true, cells[cell.ColumnIndex]);
    }
    WriteTableRows(cells, QString());
}

void TZorbexRTF::CloseDocument()
{
    // An aborted run reaches this from BeginExport, and EndExport calls it as well; the flag keeps
    // the ending from being written twice.
    if (m_closed)
        return;
    m_closed = true;
    TZorbexRTFWriter &w = RTFWriter();
    // The tables of the columns that did not fit beside the first ones, one below the other.
    for (size_t t = 1; t < m_tables.size(); ++t)
        w.AppendPart(m_tables[t].Rows.get());
    // Only after the parts are appended: each table owns its temporary file, which goes away with
    // it.
    m_tables.clear();
    // Ends the \intbl setting of the last cell, so the footer stands below the table and not in
    // it.
    w.WriteLn(QStringLiteral("\\pard"));
    w.WriteParagraph();
    for (const QString &line : Footer()->List()) {
        w.WriteParagraph();
        w.WriteLn(RTFUnicode(line));
    }
    w.WriteCloseBrace();
    // Has to be last, since it copies the body to the target and writes the font and colour tables
    // in their final state.
    w.Finish();
}

void TZorbexRTF::EndExport()
{
    // Runs ahead of the base class because the ending still needs the RTF writer and the footer
    // lines.
    CloseDocument();
    TZorbexFormatText::EndExport();
}

// Escapes backslashes and braces too, so they show as characters, unlike in header and footer
// lines, which go through RTFUnicode and may carry RTF codes.
void TZorbexRTF::ConvertText(const QString &Text, QString &Result)
{
    Result = RTFEscape(Text);
}
