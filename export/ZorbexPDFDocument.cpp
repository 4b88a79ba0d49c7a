/*
 * Turns drawing calls into a PDF byte stream and keeps the bookkeeping that ties its objects
 * together. A caller runs BeginDoc, adds fonts, opens pages and draws on them, then runs EndDoc,
 * which writes the objects shared by the pages. Output goes through Put, which advances the file
 * position used for object offsets and stream lengths, so bytes that went round it would break
 * both. Many references are written before the object they point to, which ties object numbers to
 * the order in which objects are begun. Text passes through Runs for both drawing and measuring,
 * so layout and output agree on font and width.
 */
#include "export/ZorbexPDFDocument.h"
#include "platform/files/StagedFiles.h"

#include "StdFontMetrics.inc"
#include "platform/Exception.h"
#include "platform/fonts/TrueTypeFonts.h"

#include <QIODevice>
#include <array>
#include <cmath>

namespace {

// The file is flushed to the stream in pieces of about this size.
constexpr qsizetype kFlushSize = 64 * 1024;

QByteArray Int(qint64 Value)
{
    return QByteArray::number(Value);
}

// QByteArray::number formats in the C locale whatever the user's locale is.
QByteArray Fixed(double Value, int Decimals)
{
    return QByteArray::number(Value, 'f', Decimals);
}

bool Symbolic(const TPDFFont &Font)
{
    return Font.BaseFont == poSymbol || Font.BaseFont == poZapfDingbats;
}

// The encoding row of the width tables: the font's own, WinAnsi, MacRoman. PDFDocEncoding is
// written as WinAnsi: no font may name it, and a reader would fall back to the standard encoding.
int EncodingRow(const TPDFFont &Font)
{
    // Tested first because the two symbol fonts have their own fixed code table; whatever
    // FontEncoding says, their widths stand in row 0.
    if (Symbolic(Font))
        return 0;
    switch (Font.FontEncoding) {
    case poStandardEncoding:
        return 0;
    case poMacRomanEncoding:
        return 2;
    case poWinAnsiEncoding:
    case poPDFDocEncoding:
        break;
    }
    return 1;
}

// Returns nullptr where the font dictionary must carry no /Encoding entry: for the symbol fonts
// and for row 0.
const char *EncodingName(const TPDFFont &Font)
{
    if (Symbolic(Font))
        return nullptr;
    switch (EncodingRow(Font)) {
    case 1:
        return "WinAnsiEncoding";
    case 2:
        return "MacRomanEncoding";
    default:
        return nullptr;
    }
}

const std::uint16_t *Widths(const TPDFFont &Font)
{
    // The clamp keeps a BaseFont value outside the enumeration from indexing past the width table.
    const int font = std::clamp(int(Font.BaseFont), int(poHelvetica), int(poZapfDingbats));
    return kStdFontWidths[font][EncodingRow(Font)];
}

// The code of Ch in the font's encoding, -1 when the encoding or the font has no glyph for it.
int StandardCode(const TPDFFont &Font, char32_t Ch)
{
    const std::uint16_t *widths = Widths(Font);
    // A symbol font has no Unicode mapping here: the character's value is taken as the code
    // itself, so anything from 256 up has no code.
    if (Symbolic(Font))
        return Ch < 256 && widths[Ch] > 0 ? int(Ch) : -1;
    // Built once, on first use, by inverting the code-to-Unicode tables. Codes are walked
    // downwards and insert replaces an earlier entry, so a character that stands at two codes ends
    // up with the lower one. A zero in the table marks a code without a character.
    static const std::array<QHash<char32_t, int>, 3> reverse = [] {
        std::array<QHash<char32_t, int>, 3> maps;
        for (int e = 0; e < 3; ++e)
            for (int code = 255; code >= 32; --code)
                if (kStdEncodingUnicode[e][code])
                    maps[e].insert(kStdEncodingUnicode[e][code], code);
        return maps;
    }();
    const int code = reverse[EncodingRow(Font)].value(Ch, -1);
    // A width of 0 means that the font lacks the glyph even though the encoding names the
    // character.
    return code >= 0 && widths[code] > 0 ? code : -1;
}

// Picks the family in which to look for an installed substitute. The range tests rely on the
// Courier and Times faces standing together in the enumeration; the rest, the symbol fonts
// included, fall to sans-serif.
QString GenericFamily(TPDFFontName Font)
{
    if (Font >= poCourier && Font <= poCourierBoldOblique)
        return QStringLiteral("monospace");
    if (Font >= poTimesRoman && Font <= poTimesBoldItalic)
        return QStringLiteral("serif");
    return QStringLiteral("sans-serif");
}

bool IsBold(TPDFFontName Font)
{
    switch (Font) {
    case poHelveticaBold: case poHelveticaBoldOblique: case poCourierBold: case poCourierBoldOblique:
    case poTimesBold: case poTimesBoldItalic:
        return true;
    default:
        return false;
    }
}

bool IsItalic(TPDFFontName Font)
{
    switch (Font) {
    case poHelveticaOblique: case poHelveticaBoldOblique: case poCourierOblique: case poCourierBoldOblique:
    case poTimesItalic: case poTimesBoldItalic:
        return true;
    default:
        return false;
    }
}

// The characters of an escaped text: the escaping backslashes dropped, controls as blanks.
QList<char32_t> Characters(const QString &Text)
{
    QString plain;
    plain.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        QChar c = Text[i];
        // The character after a backslash is taken as it is, so "a\(b" gives "a(b" and a doubled
        // backslash gives one. A lone backslash at the end has nothing to escape and is kept.
        if (c == QLatin1Char('\\') && i + 1 < Text.size())
            c = Text[++i];
        plain += c;
    }
    QList<char32_t> chars;
    // Going through UCS-4 joins surrogate pairs, so a character beyond U+FFFF counts as one and
    // gets one glyph.
    for (uint ch : plain.toUcs4())
        chars.append(char32_t(ch));
    for (char32_t &ch : chars)
        if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || ch == 0x2028 || ch == 0x2029)
            ch = U' ';
    return chars;
}

// Pads to the four digits that a two-byte code needs: 0x41 becomes "0041".
QByteArray Hex4(unsigned Value)
{
    return QByteArray::number(Value, 16).toUpper().rightJustified(4, '0');
}

} // namespace

// A TrueType face used by the document. Glyphs fills up while pages are drawn and decides what the
// subset holds. ObjectNumber stays 0 until WriteEmbeddedFont sets it.
struct TPDFDocument::EmbeddedFont {
    std::shared_ptr<TTrueTypeFont> Face;
    QByteArray Resource;
    // The glyphs used, each with the character it was first used for.
    QMap<unsigned, char32_t> Glyphs;
    int ObjectNumber = 0;
};

// A stretch of text drawn in one font with one show operator.
struct TPDFDocument::Run {
    // Nullptr: the standard font.
    EmbeddedFont *Font = nullptr;
    // The string operand with its delimiters: "(...)" or "<...>".
    QByteArray Operand;
    // Thousandths of the font size.
    qint64 Width = 0;
};

TPDFDocument::TPDFDocument(QIODevice *Stream) : m_stream(Stream) {}

// Does not flush: bytes still in the buffer are dropped when EndDoc has not run.
TPDFDocument::~TPDFDocument() = default;

void TPDFDocument::Put(const QByteArray &Bytes)
{
    m_buffer += Bytes;
    // Counts bytes as they enter the buffer, not as they reach the stream, so offsets are right
    // whatever has been flushed.
    m_pos += Bytes.size();
    if (m_buffer.size() >= kFlushSize)
        Flush();
}

void TPDFDocument::Put(const char *Text)
{
    Put(QByteArray(Text));
}

void TPDFDocument::Flush()
{
    if (m_buffer.isEmpty())
        return;
    // A missing stream or failed write surfaces here, which may be long after the drawing call
    // that produced the bytes. The buffer is cleared only after a successful write.
    if (!m_stream || !WriteWhole(*m_stream, m_buffer))
        throw Exception(QStringLiteral("Cannot write the PDF file. %1")
                            .arg(m_stream ? m_stream->errorString() : QStringLiteral("No stream")));
    m_buffer.clear();
}

// Records the current position as the start of the next object, so the caller must put "n 0 obj"
// next, with nothing in between. Object n has its offset at index n - 1; after the 9-byte header
// of a fresh document, object 1 starts at 9.
void TPDFDocument::BeginObject()
{
    ++m_objNumber;
    m_offsets.append(m_pos);
}

// The current font, the page boxes and the cached font candidates are left as they were.
void TPDFDocument::BeginDoc()
{
    m_pages.clear();
    m_offsets.clear();
    m_fonts.clear();
    m_embedded.clear();
    m_missing.clear();
    m_objNumber = 0;
    m_pageOpen = false;
    LineWidth = 1.0;
    LineSpacing = 1.0;
    m_lineColor = clBlack;
    m_fillColor = clBlack;
    Put("%PDF-1.3\r");
}

void TPDFDocument::NewPage()
{
    EndPage();
    BeginObject();
    // Kept as a ready reference for the /Contents entry that EndDoc writes into the page object.
    m_pages.append(Int(m_objNumber) + " 0 R");
    // CR alone may not follow the stream keyword: readers take it as the first content byte.
    Put(Int(m_objNumber) + " 0 obj\r<< /Length " + Int(m_objNumber + 1) + " 0 R >>\rstream\r\n");
    // Taken after the stream keyword and its line end, which do not count towards the length.
    m_contentStart = m_pos;
    m_pageOpen = true;
    // A content stream starts in black.
    m_lineColor = clBlack;
    m_fillColor = clBlack;
}

void TPDFDocument::EndPage()
{
    // Makes the call harmless without an open page, as for the first NewPage or an EndDoc after
    // the page was already ended.
    if (!m_pageOpen)
        return;
    const qint64 length = m_pos - m_contentStart;
    Put("endstream\rendobj\r");
    // The length is known only now, so it goes into an object of its own. NewPage has already
    // referred to it as the next number, so no other object may be begun while a page is open.
    BeginObject();
    Put(Int(m_objNumber) + " 0 obj\r" + Int(length) + " \rendobj\r");
    m_pageOpen = false;
}

void TPDFDocument::AddFont(const TPDFFont &Font)
{
    // The name is the key in the shared resource dictionary, where two fonts under one name could
    // not be told apart.
    for (const TPDFFont &f : std::as_const(m_fonts))
        if (f.Name == Font.Name)
            throw Exception(QStringLiteral("Font %1 already exists").arg(Font.Name));
    m_fonts.append(Font);
}

QByteArray TPDFDocument::ColorText(TColor Color) const
{
    // TColor holds red in the lowest byte, then green, then blue: 0x0000FF gives "1.000000
    // 0.000000 0.000000".
    return Fixed((Color & 0xFF) / 255.0, 6) + ' ' + Fixed(((Color >> 8) & 0xFF) / 255.0, 6) + ' '
           + Fixed(((Color >> 16) & 0xFF) / 255.0, 6);
}

TColor TPDFDocument::SetLineColor(TColor Color)
{
    Put(ColorText(Color) + " RG\r");
    const TColor previous = m_lineColor;
    // The record must match what the content stream last set, because DrawLine leaves out the
    // operator when the colours are equal. NewPage puts it back to black, so a colour set for one
    // page does not carry over to the next.
    m_lineColor = Color;
    return previous;
}

TColor TPDFDocument::SetFillColor(TColor Color)
{
    Put(ColorText(Color) + " rg\r");
    const TColor previous = m_fillColor;
    m_fillColor = Color;
    return previous;
}

void TPDFDocument::DrawLine(TColor Color, double X1, double Y1, double X2, double Y2)
{
    // Switches colour only when it differs, and puts the earlier one back afterwards, so a line
    // does not change the state for later drawing. Coordinates and line width are rounded to a
    // tenth of a point.
    const bool other = Color != m_lineColor;
    const TColor previous = other ? SetLineColor(Color) : Color;
    Put(Fixed(X1, 1) + ' ' + Fixed(Y1, 1) + " m \r" + Fixed(X2, 1) + ' ' + Fixed(Y2, 1) + " l \r"
        + Fixed(LineWidth, 1) + " w \rS\r");
    if (other)
        SetLineColor(previous);
}

void TPDFDocument::FillRect(TColor Color, double X, double Y, double Width, double Height)
{
    // Rectangles and text share the fill colour, so it is restored here too; otherwise the
    // recorded colour would depend on the last background drawn.
    const bool other = Color != m_fillColor;
    const TColor previous = other ? SetFillColor(Color) : Color;
    Put(Fixed(X, 1) + ' ' + Fixed(Y, 1) + ' ' + Fixed(Width, 1) + ' ' + Fixed(Height, 1) + " re f\r");
    if (other)
        SetFillColor(previous);
}

TTrueTypeCandidates &TPDFDocument::Candidates(const TPDFFont &Font)
{
    const QString family = GenericFamily(Font.BaseFont);
    const bool bold = IsBold(Font.BaseFont), italic = IsItalic(Font.BaseFont);
    // The size is not part of the key, so all sizes of a style share one candidate list. Bold
    // upright Helvetica gives "sans-serif/10".
    const QString key = family + QLatin1Char('/') + QString::number(bold) + QString::number(italic);
    auto &slot = m_candidates[key];
    if (!slot)
        slot = std::make_shared<TTrueTypeCandidates>(family, bold, italic);
    return *slot;
}

TPDFDocument::EmbeddedFont *TPDFDocument::Embedded(const TPDFFont &Font, char32_t Ch)
{
    TTrueTypeCandidates &candidates = Candidates(Font);
    const int index = candidates.Find(Ch);
    std::shared_ptr<TTrueTypeFont> face = candidates.Font(index);
    // Glyph 0 is the font's "missing" glyph, so a face that returns it does not hold the
    // character.
    if (!face || !face->GlyphFor(Ch))
        return nullptr;
    // Faces are compared by pointer, so a face reached again adds its glyphs to the same subset
    // instead of being embedded twice.
    for (const auto &e : std::as_const(m_embedded))
        if (e->Face == face)
            return e.get();
    auto e = std::make_shared<EmbeddedFont>();
    e->Face = face;
    e->Resource = "TT" + Int(m_embedded.size() + 1);
    m_embedded.append(e);
    // The raw pointer stays valid while the list grows, since the entry is held by a shared
    // pointer; BeginDoc ends its life.
    return e.get();
}

// Splits a text into runs with their operands and widths. The standard font is used for the whole
// text or, apart from a fallback question mark, not at all, so one word does not mix two designs.
QList<TPDFDocument::Run> TPDFDocument::Runs(const QString &Text, const TPDFFont &Font)
{
    const QList<char32_t> chars = Characters(Text);
    const std::uint16_t *widths = Widths(Font);
    QList<int> codes;
    codes.reserve(chars.size());
    for (char32_t ch : chars) {
        const int code = StandardCode(Font, ch);
        // One character without a code is enough to give up the standard font; the shorter code
        // list shows it below.
        if (code < 0)
            break;
        codes.append(code);
    }
    QList<Run> runs;
    auto standardRun = [&](const QList<int> &Codes) {
        Run run;
        run.Operand = "(";
        for (int code : Codes) {
            run.Width += widths[code];
            // The escapes dropped by Characters are put back here, for the codes that would
            // otherwise end or nest the string operand.
            if (code == '\\' || code == '(' || code == ')')
                run.Operand += '\\';
            if (code >= 32 && code < 127) {
                run.Operand += char(code);
            } else {
                // Octal escapes keep the content stream 7-bit.
                run.Operand += '\\';
                // Three digits, so that a digit following in the text is not read as part of the
                // escape: code 233 becomes "\351".
                run.Operand += QByteArray::number(code, 8).rightJustified(3, '0');
            }
        }
        run.Operand += ')';
        return run;
    };
    // Also true for an empty text, which gives one run "()" of width 0.
    if (codes.size() == chars.size()) {
        runs.append(standardRun(codes));
        return runs;
    }
    // Text the encoding cannot hold goes wholly into TrueType faces that hold its characters.
    for (char32_t ch : chars) {
        EmbeddedFont *font = Embedded(Font, ch);
        if (!font) {
            // Noted once per character, however often it occurs. The question mark then takes its
            // place in the text, in the glyph set and in the width.
            if (!m_missing.contains(ch))
                m_missing.append(ch);
            ch = U'?';
            font = Embedded(Font, ch);
        }
        if (!font) {
            // No TrueType face at all: a question mark in the standard font, when it has one.
            if (const int code = StandardCode(Font, U'?'); code >= 0)
                runs.append(standardRun({code}));
            continue;
        }
        const unsigned glyph = font->Face->GlyphFor(ch);
        if (!font->Glyphs.contains(glyph))
            font->Glyphs.insert(glyph, ch);
        // A new run starts only where the face changes; the closing ">" is added after the loop
        // because a run can still grow until then.
        if (runs.isEmpty() || runs.last().Font != font) {
            Run run;
            run.Font = font;
            run.Operand = "<";
            runs.append(run);
        }
        runs.last().Operand += Hex4(glyph);
        runs.last().Width += font->Face->Advance(glyph);
    }
    for (Run &run : runs)
        if (run.Font)
            run.Operand += '>';
    return runs;
}

// The current font must have been added with AddFont, as its name is written as the resource name.
// The embedded faces get their names from Embedded.
void TPDFDocument::TextOut(int X, int Y, TColor Color, const QString &Text)
{
    const bool other = Color != m_fillColor;
    const TColor previous = other ? SetFillColor(Color) : Color;
    const QList<Run> runs = Runs(Text, m_font);
    const QByteArray size = Int(m_font.FontSize);
    QByteArray out = "BT\r";
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const Run &run = runs[i];
        out += '/' + (run.Font ? run.Font->Resource : m_font.Name.toLatin1()) + ' ' + size + " Tf\r";
        // The position is set once: each show operator moves the text position on by the width it
        // drew, so later runs join up by themselves.
        if (i == 0)
            out += Int(X) + ' ' + Int(Y) + " Td ";
        out += run.Operand + " Tj\r";
    }
    out += "ET\r";
    Put(out);
    if (other)
        SetFillColor(previous);
}

int TPDFDocument::TextWidth(const QString &Text, const TPDFFont &Font)
{
    qint64 thousandths = 0;
    for (const Run &run : Runs(Text, Font))
        thousandths += run.Width;
    // Rounding once for the whole text keeps errors from adding up: 2540 thousandths at size 10
    // are 25.4 points, which gives 25.
    return int(std::nearbyint(double(thousandths) * Font.FontSize / 1000.0));
}

int TPDFDocument::CharCountWidth(double Count, int Size)
{
    // Ten characters at size 10 give 10 × 10 × 484.34 / 1000 = 48.4, so 48 points.
    return int(std::nearbyint(Count * Size * (123990.0 / 256.0) / 1000.0));
}

// The caller must have begun the object, as the current object number is written here.
void TPDFDocument::WriteStandardFont(const TPDFFont &Font)
{
    const std::uint16_t *widths = Widths(Font);
    QByteArray list;
    list.reserve(256 * 5);
    // One entry per code from 0 to 255, matching /FirstChar and /LastChar; the codes without a
    // glyph keep their zero so that the rest stay in place.
    for (int code = 0; code < 256; ++code)
        list += Int(widths[code]) + ' ';
    QByteArray text = Int(m_objNumber) + " 0 obj\r<< /Type /Font\r/Subtype /Type1\r/Name /" + Font.Name.toLatin1()
                      + "\r/BaseFont /" + PDFBaseFontName(Font.BaseFont).toLatin1() + '\r';
    // The standard encoding is the font's own and needs no name.
    if (const char *encoding = EncodingName(Font))
        text += QByteArray("/Encoding /") + encoding + '\r';
    text += "/FirstChar 0\r/LastChar 255\r/Widths [" + list + "]\r>>\rendobj\r";
    Put(text);
}

// Writes five objects in a fixed order: the Type0 font, its descendant font, the descriptor, the
// font file and the Unicode map. They refer to each other as type0 + 1 to type0 + 4 before those
// exist, so adding or moving one means changing these sums.
void TPDFDocument::WriteEmbeddedFont(EmbeddedFont &Font)
{
    TTrueTypeFont &face = *Font.Face;
    QSet<unsigned> glyphs;
    for (auto it = Font.Glyphs.cbegin(); it != Font.Glyphs.cend(); ++it)
        glyphs.insert(it.key());
    // The pages already hold the face's glyph ids and /CIDToGIDMap is Identity, so the subset has
    // to keep the original numbering.
    const QByteArray data = face.Subset(glyphs);
    if (data.isEmpty())
        throw Exception(QStringLiteral("Cannot embed the font %1 in the PDF file").arg(face.File()));
    // A subset is named with a tag of six capitals made from what it holds.
    size_t hash = qHash(face.PostScriptName());
    for (unsigned g : std::as_const(glyphs))
        hash = hash * 31 + g;
    QByteArray tag;
    // Takes base-26 digits from the lowest up: a hash of 27 gives "BBAAAA".
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag += char('A' + hash % 26);
    const QByteArray name = tag + '+' + face.PostScriptName().toLatin1();

    BeginObject();
    const int type0 = m_objNumber;
    Font.ObjectNumber = type0;
    Put(Int(type0) + " 0 obj\r<< /Type /Font\r/Subtype /Type0\r/BaseFont /" + name
        + "\r/Encoding /Identity-H\r/DescendantFonts [" + Int(type0 + 1) + " 0 R]\r/ToUnicode " + Int(type0 + 4)
        + " 0 R\r>>\rendobj\r");

    QByteArray widths;
    // Each glyph gets its own entry, such as "36 [722]". A glyph left out would be spaced at the
    // default of 1000, away from the width used in TextWidth.
    for (auto it = Font.Glyphs.cbegin(); it != Font.Glyphs.cend(); ++it)
        widths += Int(it.key()) + " [" + Int(face.Advance(it.key())) + "] ";
    BeginObject();
    Put(Int(m_objNumber) + " 0 obj\r<< /Type /Font\r/Subtype /CIDFontType2\r/BaseFont /" + name
        + "\r/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\r/FontDescriptor "
        + Int(type0 + 2) + " 0 R\r/DW 1000\r/W [" + widths + "]\r/CIDToGIDMap /Identity\r>>\rendobj\r");

    // Symbolic: the glyphs are addressed by id, not through a standard character set.
    const int flags = 4 | (face.FixedPitch() ? 1 : 0) | (face.ItalicAngle() != 0 ? 64 : 0);
    BeginObject();
    Put(Int(m_objNumber) + " 0 obj\r<< /Type /FontDescriptor\r/FontName /" + name + "\r/Flags " + Int(flags)
        + "\r/FontBBox [" + Int(face.BBox[0]) + ' ' + Int(face.BBox[1]) + ' ' + Int(face.BBox[2]) + ' '
        + Int(face.BBox[3]) + "]\r/ItalicAngle " + Fixed(face.ItalicAngle(), 1) + "\r/Ascent "
        + Int(face.Ascent()) + "\r/Descent " + Int(face.Descent()) + "\r/CapHeight " + Int(face.CapHeight())
        + "\r/StemV 80\r/FontFile2 " + Int(type0 + 3) + " 0 R\r>>\rendobj\r");

    BeginObject();
    // /Length1 is the size of the font program once decoded; it equals /Length because the data is
    // stored uncompressed.
    Put(Int(m_objNumber) + " 0 obj\r<< /Length " + Int(data.size()) + "\r/Length1 " + Int(data.size())
        + " >>\rstream\r\n");
    Put(data);
    Put("\rendstream\rendobj\r");

    // The map back to Unicode, so that readers extract and search the text.
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\r12 dict begin\rbegincmap\r"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\r"
                      "/CMapName /Adobe-Identity-UCS def\r/CMapType 2 def\r"
                      "1 begincodespacerange\r<0000> <FFFF>\rendcodespacerange\r";
    QList<QByteArray> entries;
    for (auto it = Font.Glyphs.cbegin(); it != Font.Glyphs.cend(); ++it) {
        QByteArray utf16;
        // The target is UTF-16, so a character beyond U+FFFF gives two units: U+1F600 becomes
        // "D83DDE00".
        for (QChar c : QString::fromUcs4(&it.value(), 1))
            utf16 += Hex4(c.unicode());
        entries.append('<' + Hex4(it.key()) + "> <" + utf16 + '>');
    }
    // A bfchar block may hold at most 100 entries, so 250 glyphs are written as blocks of 100, 100
    // and 50.
    for (qsizetype i = 0; i < entries.size(); i += 100) {
        const qsizetype n = std::min<qsizetype>(100, entries.size() - i);
        cmap += Int(n) + " beginbfchar\r";
        for (qsizetype j = i; j < i + n; ++j)
            cmap += entries[j] + '\r';
        cmap += "endbfchar\r";
    }
    cmap += "endcmap\rCMapName currentdict /CMap defineresource pop\rend\rend\r";
    BeginObject();
    Put(Int(m_objNumber) + " 0 obj\r<< /Length " + Int(cmap.size()) + " >>\rstream\r\n" + cmap
        + "endstream\rendobj\r");
}

// The fonts come after the last page because the glyphs to embed are not known before then. The
// page objects come later still, since they name the resources and the page tree.
void TPDFDocument::EndDoc()
{
    EndPage();

    BeginObject();
    const int outlines = m_objNumber;
    Put(Int(outlines) + " 0 obj\r<< /Type /Outlines\r/Count 0\r>>\rendobj\r");

    QByteArray fontRefs;
    for (const TPDFFont &font : std::as_const(m_fonts)) {
        BeginObject();
        fontRefs += '/' + font.Name.toLatin1() + ' ' + Int(m_objNumber) + " 0 R ";
        WriteStandardFont(font);
    }
    for (const auto &font : std::as_const(m_embedded)) {
        WriteEmbeddedFont(*font);
        // Read after WriteEmbeddedFont, which assigns the number.
        fontRefs += '/' + font->Resource + ' ' + Int(font->ObjectNumber) + " 0 R ";
    }
    BeginObject();
    const int resources = m_objNumber;
    Put(Int(resources) + " 0 obj\r<< /Font <<" + fontRefs + " >> /ProcSet [ /PDF /Text ] >>\rendobj\r");

    BeginObject();
    const int pages = m_objNumber;
    QByteArray kids;
    // Foretells the page objects' numbers: with the tree at 30, three pages are 31, 32 and 33. The
    // loop below must therefore begin one object per page, directly after this one.
    for (qsizetype i = 0; i < m_pages.size(); ++i)
        kids += Int(pages + 1 + i) + " 0 R ";
    Put(Int(pages) + " 0 obj\r<< /Type /Pages\r/Count " + Int(m_pages.size()) + "\r/Kids [" + kids
        + "]\r>>\rendobj\r");
    auto box = [](const TPDFBox &b) {
        // A PDF rectangle runs left, bottom, right, top.
        return Int(b.Left) + ' ' + Int(b.Bottom) + ' ' + Int(b.Right) + ' ' + Int(b.Top);
    };
    // The boxes are read here, not in NewPage, so their values at the end of the document apply to
    // every page.
    const QByteArray boxes = "/MediaBox [" + box(MediaBox) + "]\r/TrimBox [" + box(TrimBox) + "]\r";
    for (const QByteArray &contents : std::as_const(m_pages)) {
        BeginObject();
        Put(Int(m_objNumber) + " 0 obj\r<< /Type /Page\r/Parent " + Int(pages) + " 0 R\r/Resources "
            + Int(resources) + " 0 R\r" + boxes + "/Contents " + contents + "\r>>\rendobj\r");
    }

    BeginObject();
    const int catalog = m_objNumber;
    Put(Int(catalog) + " 0 obj\r<< /Type /Catalog \r/Pages " + Int(pages) + " 0 R \r/Outlines " + Int(outlines)
        + " 0 R \r>>\rendobj\r");

    // Taken before the table is put, as startxref must point at the "xref" keyword.
    const qint64 xref = m_pos;
    // One more than the last object number, because the table begins with the free entry 0.
    QByteArray table = "xref\r0 " + Int(m_objNumber + 1) + "\r0000000000 65535 f \r";
    // An entry must be exactly 20 bytes, as readers find one by its index: ten digits, " 00000 n",
    // a blank and the CR. Without the blank it would be 19.
    for (qint64 offset : std::as_const(m_offsets))
        table += Int(offset).rightJustified(10, '0') + " 00000 n \r";
    Put(table);
    Put("trailer\r<< /Size " + Int(m_objNumber + 1) + "\r/Root " + Int(catalog) + " 0 R\r>>\rstartxref\r" + Int(xref)
        + "\r%%EOF");
    // Put leaves up to a buffer's worth unwritten, so the end of the file reaches the stream only
    // here.
    Flush();
}
