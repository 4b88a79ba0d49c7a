// The PDF document writer and the PDF export: object layout, fonts and widths, the table layout
// with page breaks and scaling, and what outside readers (qpdf, pdftotext, pypdf) make of the
// files.
#include "export/ZorbexPDF.h"
#include "export/ZorbexPDFDocument.h"
#include "tests/export/TextExportFixtures.h"
#include "tests/support/LocaleScope.h"

#include "TestSourceDir.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

// qpdf's structural check of a written file; it exits 0 only without errors or warnings.
void ExpectValidPdf(const QString &Path)
{
    const ToolRun r = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Path});
    EXPECT_EQ(r.code, 0) << Path.toStdString() << "\n" << r.out.toStdString() << r.err.toStdString();
}

// The text pdftotext extracts, in reading order (-raw), pages separated by form feeds.
QString PdfText(const QString &Path)
{
    // The closing "-" sends the text to standard output, where RunTool picks it up, and the
    // requested UTF-8 is what the conversion below expects.
    const ToolRun r = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                                             QStringLiteral("UTF-8"), Path, QStringLiteral("-")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out);
}

// The page count, and for the page at each index its two boxes as left, bottom, right and top in
// points.
struct PdfInfo {
    int pages = 0;
    QList<QList<int>> mediaBoxes, trimBoxes;
};

// Runs the read-pdf script and takes its JSON apart: "pages" is a number and "boxes" holds one
// pair per page, the media box and then the trim box. Output that does not parse gives an empty
// object, so zero pages and empty lists; callers therefore assert the page count before they index
// a box.
PdfInfo ReadPdf(const QString &Path)
{
    const ToolRun r = RunTool(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/export/read-pdf"), Path});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    PdfInfo info;
    info.pages = o[QStringLiteral("pages")].toInt();
    // QJsonValue::toInt gives 0 for a number that is not whole, so a coordinate of 594.5 would be
    // read as 0 and not as 594.
    auto list = [](const QJsonValue &v) {
        QList<int> b;
        for (const QJsonValue &n : v.toArray())
            b << n.toInt();
        return b;
    };
    for (const QJsonValue &page : o[QStringLiteral("boxes")].toArray()) {
        info.mediaBoxes << list(page.toArray()[0]);
        info.trimBoxes << list(page.toArray()[1]);
    }
    return info;
}

// The content streams of a file, in file order (which is page order).
QList<QByteArray> PageContents(const QByteArray &File)
{
    QList<QByteArray> pages;
    // Matches only a dictionary that holds nothing but an indirect length, which is how page
    // contents are written; a stream with further entries is passed over.
    static const QRegularExpression stream(QStringLiteral("<< /Length \\d+ 0 R >>\\rstream\\r\\n"));
    // Latin-1 turns each byte into exactly one character, so a match position in the string is
    // also a byte position in File. Another decoding could shift the two against each other.
    const QString latin = QString::fromLatin1(File);
    for (auto m = stream.globalMatch(latin); m.hasNext();) {
        const auto match = m.next();
        const qsizetype from = match.capturedEnd();
        // The piece runs right up to the word endstream, with any line end before it. The size of
        // this piece is compared with the stream's length object, so trimming it here would break
        // that check.
        pages << File.mid(from, File.indexOf("endstream", from) - from);
    }
    return pages;
}

// The lines of a content stream drawn from (x1, y1) to (x2, y2).
struct Line {
    double x1, y1, x2, y2;
};
QList<Line> Lines(const QByteArray &Content)
{
    QList<Line> lines;
    // Takes a move followed directly by one line segment: "1.0 2.2 m" and "3.0 4.0 l" become the
    // line (1, 2.2) to (3, 4). The space before each CR is part of the pattern, and rectangles are
    // not matched.
    static const QRegularExpression re(QStringLiteral("([-\\d.]+) ([-\\d.]+) m \\r([-\\d.]+) ([-\\d.]+) l \\r"));
    for (auto m = re.globalMatch(QString::fromLatin1(Content)); m.hasNext();) {
        const auto l = m.next();
        lines << Line{l.captured(1).toDouble(), l.captured(2).toDouble(), l.captured(3).toDouble(), l.captured(4).toDouble()};
    }
    return lines;
}

// Runs Fill on a document that writes into memory and returns the bytes. They are copied while doc
// still exists, so Fill has to call BeginDoc and EndDoc itself; output from doc's destructor would
// come too late.
QByteArray Build(const std::function<void(TPDFDocument &)> &Fill)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TPDFDocument doc(&buffer);
    Fill(doc);
    return buffer.data();
}

// Sets the name, base font and encoding and leaves the rest of TPDFFont at its defaults. The
// expected "10 Tf" and the widths in these tests rest on the default size of 10.
TPDFFont MakeFont(const char *Name, TPDFFontName Base = poHelvetica, TPDFFontEncoding Encoding = poWinAnsiEncoding)
{
    TPDFFont f;
    f.Name = QString::fromLatin1(Name);
    f.BaseFont = Base;
    f.FontEncoding = Encoding;
    return f;
}

} // namespace

// ---- the document --------------------------------------------------------------------------

TEST(PdfDocument, TwoPagesNumberObjectsAndCrossReferenceThem)
{
    const QByteArray file = Build([](TPDFDocument &doc) {
        doc.BeginDoc();
        doc.AddFont(MakeFont("F1"));
        doc.SelectFont(MakeFont("F1"));
        doc.NewPage();
        doc.TextOut(10, 20, clBlack, QStringLiteral("one"));
        doc.NewPage();
        doc.TextOut(10, 20, clBlack, QStringLiteral("two"));
        doc.EndDoc();
        // Page contents 1 and 3 with lengths 2 and 4, outlines, one font, resources, pages, two
        // pages, catalog.
        EXPECT_EQ(doc.ObjNumber(), 11);
    });
    // The length is a reference to the object that follows the stream, so the stream can be
    // written before its size is known. Lines end in CR, but the stream keyword takes CR and LF.
    EXPECT_TRUE(file.startsWith("%PDF-1.3\r1 0 obj\r<< /Length 2 0 R >>\rstream\r\n"));
    EXPECT_TRUE(file.contains("3 0 obj\r<< /Length 4 0 R >>\rstream\r\n"));
    // Contents and lengths take objects 1 to 4, the outlines 5, the font 6 and the resources 7, so
    // the pages node is 8 and its kids are 9 and 10. A change in the order of writing moves all
    // these numbers.
    EXPECT_TRUE(file.contains("8 0 obj\r<< /Type /Pages\r/Count 2\r/Kids [9 0 R 10 0 R ]\r>>\rendobj\r"));
    EXPECT_TRUE(file.contains("/Contents 3 0 R\r"));
    EXPECT_TRUE(file.contains("BT\r/F1 10 Tf\r10 20 Td (one) Tj\rET\r"));
    EXPECT_TRUE(file.endsWith("%%EOF"));
    // CR alone never follows the stream keyword.
    EXPECT_EQ(file.count("stream\r\n"), file.count("stream\r") - file.count("endstream\r"));

    // Every cross-reference entry is 20 bytes and points at its object; the length objects hold
    // the stream lengths.
    const qsizetype xref = file.lastIndexOf("xref\r0 12\r0000000000 65535 f \r");
    // The table announces 12 entries for 11 objects because entry 0 is the head of the free list.
    // The offset is asserted since everything below counts from it.
    ASSERT_GT(xref, 0);
    EXPECT_TRUE(file.contains("startxref\r" + QByteArray::number(xref) + "\r%%EOF"));
    const qsizetype first = xref + QByteArray("xref\r0 12\r0000000000 65535 f \r").size();
    for (int n = 1; n <= 11; ++n) {
        // Ten digits, a space, five digits, a space, the letter n, a space and CR make 20 bytes,
        // so entry n starts (n - 1) * 20 bytes after the free entry.
        const QByteArray entry = file.mid(first + (n - 1) * 20, 20);
        // The form is asserted before the next line reads the first ten characters as a byte
        // offset into the file.
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^\\d{10} 00000 n \\r$")).match(QString::fromLatin1(entry)).hasMatch())
            << entry.toStdString();
        EXPECT_TRUE(file.mid(entry.left(10).toLongLong()).startsWith(QByteArray::number(n) + " 0 obj\r")) << n;
    }
    const QList<QByteArray> pages = PageContents(file);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(file.contains("2 0 obj\r" + QByteArray::number(pages[0].size()) + " \rendobj\r"));

    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("two.pdf")), file);
    ExpectValidPdf(dir.filePath(QStringLiteral("two.pdf")));
    EXPECT_EQ(ReadPdf(dir.filePath(QStringLiteral("two.pdf"))).pages, 2);
}

TEST(PdfDocument, ColoursLinesAndFontObjects)
{
    TColor before = 1;
    const QByteArray file = Build([&](TPDFDocument &doc) {
        doc.BeginDoc();
        doc.NewPage();
        // The call returns the colour it replaces, and before starts as 1 so that finding clBlack
        // in it afterwards means something. A colour has red in its lowest byte: 0x0000FF is
        // written as 1 0 0.
        before = doc.SetLineColor(0x0000FF);
        // The colour is already current, so no second RG is expected in front of this line.
        // Coordinates are written with one decimal, which makes 2.24 come out as 2.2.
        doc.DrawLine(0x0000FF, 1, 2.24, 3, 4);
        // Another colour is switched to and back around the line.
        doc.LineWidth = 0.5;
        doc.DrawLine(0x00FF00, 5, 6, 7, 8);
        // The last two numbers are width and height, not a second corner. The fill colour is
        // expected back at black after the rectangle, so that later text is not drawn in white.
        doc.FillRect(0xFFFFFF, 1, 2, 30.5, 19.5);
        doc.AddFont(MakeFont("Std", poTimesRoman, poStandardEncoding));
        doc.AddFont(MakeFont("Mac", poCourier, poMacRomanEncoding));
        doc.AddFont(MakeFont("Doc", poHelvetica, poPDFDocEncoding));
        doc.AddFont(MakeFont("Sym", poSymbol));
        try {
            // This font differs from the first Mac in base font and encoding, so the name alone
            // makes it a duplicate. The document must stay usable after the exception, since
            // EndDoc and the qpdf check still follow.
            doc.AddFont(MakeFont("Mac"));
            ADD_FAILURE() << "a second font of one name was added";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Font Mac already exists"));
        }
        doc.EndDoc();
    });
    EXPECT_EQ(before, clBlack);
    EXPECT_TRUE(file.contains("stream\r\n1.000000 0.000000 0.000000 RG\r1.0 2.2 m \r3.0 4.0 l \r1.0 w \rS\r"));
    EXPECT_TRUE(file.contains("0.000000 1.000000 0.000000 RG\r5.0 6.0 m \r7.0 8.0 l \r0.5 w \rS\r"
                              "1.000000 0.000000 0.000000 RG\r"));
    EXPECT_TRUE(file.contains("1.000000 1.000000 1.000000 rg\r1.0 2.0 30.5 19.5 re f\r0.000000 0.000000 0.000000 rg\r"));
    // The standard encoding is the font's own, PDFDocEncoding is written as WinAnsi, the symbol
    // font keeps its own encoding.
    EXPECT_TRUE(file.contains("/Name /Std\r/BaseFont /Times-Roman\r/FirstChar 0\r"));
    EXPECT_TRUE(file.contains("/Name /Mac\r/BaseFont /Courier\r/Encoding /MacRomanEncoding\r"));
    EXPECT_TRUE(file.contains("/Name /Doc\r/BaseFont /Helvetica\r/Encoding /WinAnsiEncoding\r"));
    EXPECT_TRUE(file.contains("/Name /Sym\r/BaseFont /Symbol\r/FirstChar 0\r"));
    EXPECT_FALSE(file.contains("PDFDocEncoding"));
    // Courier's glyphs are all 600 wide.
    const qsizetype mac = file.indexOf("/Name /Mac");
    // The 9 skips "/Widths [" itself, and 256 widths of three digits and a space take 256 * 4
    // bytes.
    const QByteArray widths = file.mid(file.indexOf("/Widths [", mac) + 9, 256 * 4);
    EXPECT_TRUE(widths.contains(" 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 "));
    // The slice can reach beyond the array, so it is cut at the closing bracket before the search.
    // 278 is the width of Helvetica's space and would show that the wrong font's widths were
    // written.
    EXPECT_FALSE(widths.left(widths.indexOf(']')).contains(" 278 "));
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("fonts.pdf")), file);
    ExpectValidPdf(dir.filePath(QStringLiteral("fonts.pdf")));
}

TEST(PdfDocument, TextWidthsFollowEachFont)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // BeginDoc is not called: TextWidth works from the font it is given and needs no started
    // document.
    TPDFDocument doc(&buffer);
    struct Case {
        TPDFFontName font;
        const char *text;
        // Whole points: the glyph widths in thousandths of the font size are added up, scaled to
        // 10 points and rounded to the nearest, so 13.89 gives 14 and 14.45 gives 14 too.
        int width;
    };
    const Case cases[] = {
        {poHelvetica, "AB", 13},    // 667 + 667 at 10 points, 13.34 rounded
        {poCourier, "AB", 12},      // 600 each
        {poCourier, "iiii", 24},    // no narrow glyphs in a fixed pitch
        {poHelvetica, "iiii", 9},   // 222 each
        {poTimesBold, "AB", 14},    // 722 + 667
        {poHelvetica, "a\\(b", 14}, // the escaping backslash takes no room: 556 + 333 + 556
    };
    for (const Case &c : cases) {
        TPDFFont font = MakeFont("F", c.font);
        EXPECT_EQ(doc.TextWidth(QString::fromLatin1(c.text), font), c.width) << c.text << " in " << c.font;
    }
    // Turns a number of average characters, which may be a fraction, into whole points at a font
    // size. The 7 points for 1.5 characters are the inset of cell text in the export tests, where
    // a column at 84 has its text at 91.
    EXPECT_EQ(TPDFDocument::CharCountWidth(13, 10), 63);
    EXPECT_EQ(TPDFDocument::CharCountWidth(1.5, 10), 7);
}

TEST(PdfDocument, TextIsWrittenInTheFontsEncodingOrAnEmbeddedFont)
{
    struct Case {
        TPDFFontEncoding encoding;
        QString text;
        QByteArray written;
    };
    // The text is handed over with its backslash escapes already in place and these must not be
    // escaped again. Characters beyond ASCII are expected as octal escapes of their code in the
    // chosen encoding: ü is \374 in WinAnsi but \237 in MacRoman, and the typographic apostrophe
    // of the standard encoding sits at the code of the plain one. CR, LF and tab each become one
    // space, hence two spaces after "two".
    const Case cases[] = {
        {poWinAnsiEncoding, QStringLiteral("a\\(b\\\\c"), "(a\\(b\\\\c) Tj"},
        {poWinAnsiEncoding, QStringLiteral("Müller €"), "(M\\374ller \\200) Tj"},
        {poMacRomanEncoding, QStringLiteral("Müller"), "(M\\237ller) Tj"},
        {poStandardEncoding, QStringLiteral("’ﬁ"), "('\\256) Tj"},
        {poWinAnsiEncoding, QStringLiteral("two\r\nlines\tand"), "(two  lines and) Tj"},
    };
    for (const Case &c : cases) {
        const QByteArray file = Build([&](TPDFDocument &doc) {
            doc.BeginDoc();
            doc.NewPage();
            doc.SelectFont(MakeFont("F", poHelvetica, c.encoding));
            doc.TextOut(0, 0, clBlack, c.text);
            doc.EndDoc();
        });
        EXPECT_TRUE(file.contains("0 0 Td " + c.written)) << c.text.toStdString() << "\n" << file.toStdString();
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("text.pdf")), file);
        ExpectValidPdf(dir.filePath(QStringLiteral("text.pdf")));
    }

    // Polish in WinAnsi: the whole text goes into one embedded TrueType face.
    const QByteArray file = Build([](TPDFDocument &doc) {
        doc.BeginDoc();
        doc.AddFont(MakeFont("F"));
        doc.NewPage();
        doc.SelectFont(MakeFont("F"));
        doc.TextOut(0, 0, clBlack, QStringLiteral("Żółć"));
        doc.EndDoc();
    });
    // Four characters with four hex digits each make the 16 digits. The ó alone would fit WinAnsi,
    // but a text is not split between fonts.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("BT\\r/TT1 10 Tf\\r0 0 Td <[0-9A-F]{16}> Tj\\rET\\r"))
                    .match(QString::fromLatin1(file))
                    .hasMatch());
    EXPECT_TRUE(file.contains("/Subtype /Type0\r"));
    EXPECT_TRUE(file.contains("/Encoding /Identity-H\r"));
    EXPECT_TRUE(file.contains("/CIDToGIDMap /Identity\r"));
    EXPECT_TRUE(file.contains("/FontFile2 "));
    // U+017B is Ż. The string itself holds glyph numbers, so a reader needs this mapping back to
    // Unicode to extract the text, as the pdftotext check at the end does.
    EXPECT_TRUE(file.contains("<017B>"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pl.pdf"));
    WriteFile(path, file);
    ExpectValidPdf(path);
    EXPECT_EQ(PdfText(path).trimmed(), QStringLiteral("Żółć"));
}

// ---- the export ----------------------------------------------------------------------------

namespace {

// Holds one data set and one exporter for each test. A test calls Fill, changes the exporter's
// settings and then calls Run, which checks the file with qpdf; ReadPdf and PdfText then work on
// path. A test that runs the export again first puts the set on its first record.
class PdfExport : public ::testing::Test
{
protected:
    PdfExport() : folder(FreshDir(QStringLiteral("pdf"))) {}

    // Columns name and qty, each ten characters wide.
    void Fill(const QList<QVariantList> &Rows)
    {
        set.AddFieldDef(QStringLiteral("name"), DbFieldType::String, 60);
        set.AddFieldDef(QStringLiteral("qty"), DbFieldType::Integer);
        set.Open();
        for (const QVariantList &row : Rows)
            set.AppendRecord(row);
        set.First();
        pdf.SetDataSet(&set);
        TStringList widths({"name=10", "qty=10"});
        pdf.SetColumnsWidth(&widths);
    }

    // Returns the file's bytes and, as a side effect, leaves path at the file just written. A
    // second run under another name therefore moves what the readers see.
    QByteArray Run(const QString &Name = QStringLiteral("out.pdf"))
    {
        path = ExportInto(pdf, folder, Name);
        ExpectValidPdf(path);
        return ReadAll(path);
    }

    QString folder, path;
    DbMemDataSet set;
    TZorbexPDF pdf;
};

} // namespace

TEST_F(PdfExport, DefaultLayoutOnA4)
{
    Fill({{QStringLiteral("a(b"), 1}, {QStringLiteral("x"), 22}});
    TStringList align({"qty=R"});
    pdf.SetColumnsAlign(&align);
    const QByteArray file = Run();

    const PdfInfo info = ReadPdf(path);
    ASSERT_EQ(info.pages, 1);
    EXPECT_EQ(info.mediaBoxes[0], QList<int>({0, 0, 594, 840}));
    // The trim box is the media box less the margins: 594 - 42 = 552 on the right and 840 - 56 =
    // 784 at the top.
    EXPECT_EQ(info.trimBoxes[0], QList<int>({84, 56, 552, 784}));
    // Columns of 10 digits (5.56 points in Helvetica 10) and 3 average characters of spacing:
    // 70 points wide from the left margin.
    EXPECT_EQ(pdf.ColumnPositions(), QList<int>({84, 154, 224}));

    const QList<QByteArray> pages = PageContents(file);
    ASSERT_EQ(pages.size(), 1);
    const QList<Line> lines = Lines(pages[0]);
    // Horizontal lines are gathered in the order they are drawn, so the comparison below also
    // fixes that they run from the top down.
    QList<double> rules;
    for (const Line &l : lines)
        if (l.y1 == l.y2) {
            // A rule spans the whole table, from the left edge of the first column to the right
            // edge of the last: 84 + 2 * 70 = 224.
            EXPECT_EQ(l.x1, 84);
            EXPECT_EQ(l.x2, 224);
            rules << l.y1;
        }
    // The caption row between 784 and 764, then a row every 20 points.
    EXPECT_EQ(rules, QList<double>({784, 764, 744, 724}));
    const QByteArray content = pages[0];
    // Captions and cells in from the column edge by 1.5 average characters (7 points); the
    // number right-aligned: 154 + 70 - 7 - width of "22" (11).
    EXPECT_TRUE(content.contains("BT\r/CaptionFont 10 Tf\r91 769 Td (name) Tj\rET\r"));
    // Text stands 5 points above the rule below its row: this row ends at 744 and its text is at
    // 749, the next ends at 724 with text at 729.
    EXPECT_TRUE(content.contains("BT\r/DataFont 10 Tf\r91 749 Td (a\\(b) Tj\rET\r"));
    EXPECT_TRUE(content.contains("BT\r/DataFont 10 Tf\r206 729 Td (22) Tj\rET\r"));
    // Three vertical lines from the table top to the last rule, overlapping by half a line width.
    int verticals = 0;
    for (const Line &l : lines)
        if (l.x1 == l.x2) {
            ++verticals;
            EXPECT_EQ(l.y1, 784.5);
            EXPECT_EQ(l.y2, 723.5);
        }
    EXPECT_EQ(verticals, 3);
    EXPECT_EQ(PdfText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(0, 3),
              QStringList({"name qty", "a(b 1", "x 22"}));
}

TEST_F(PdfExport, EveryTextReadsBackInOrder)
{
    // The rows mix text that fits WinAnsi with Polish, Cyrillic and Greek, which need an embedded
    // face. U+0378 is an unassigned code point and is expected back as "?".
    Fill({{QStringLiteral("a(b\\c"), 1},
          {QStringLiteral("Müller €"), 2},
          {QStringLiteral("Żółć"), 3},
          {QStringLiteral("Жук"), 4},
          {QStringLiteral("αβγ"), 5},
          {QStringLiteral("line\nbreak"), 6},
          {QString(QChar(0x0378)), 7}});
    // A lone parenthesis or backslash would upset the PDF string around it if it were written
    // unescaped, so header and footer carry them as well as the data cells.
    TStringList header({"Sales (2024", "back\\slash)"}), footer({"Total (end"});
    pdf.SetHeader(&header);
    pdf.SetFooter(&footer);
    TStringList captions({"name=Name (full)"}), widths({"name=14", "qty=10"});
    pdf.SetCaptions(&captions);
    pdf.SetColumnsWidth(&widths);
    // Caption, header and footer each get a base font of their own, so a text drawn with another
    // part's font settings has a chance to show.
    pdf.Options()->CaptionFont.BaseFont = poHelveticaBold;
    pdf.Options()->HeaderFont.BaseFont = poTimesRoman;
    pdf.Options()->FooterFont.BaseFont = poCourier;
    Run();
    const QStringList lines = PdfText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two header lines, the caption row, five plain rows, three lines for the row with the break,
    // the "?" row and one footer line make 13.
    ASSERT_GE(lines.size(), 13) << lines.join(QLatin1Char('\n')).toStdString();
    // A line break in a value breaks the line in its cell (the cells are drawn one after the other).
    EXPECT_EQ(lines.mid(0, 13), QStringList({"Sales (2024", "back\\slash)", "Name (full) qty", "a(b\\c 1",
                                             "Müller € 2", "Żółć 3", "Жук 4", "αβγ 5", "line", "break", "6",
                                             "? 7", "Total (end"}));
}

TEST_F(PdfExport, EmbeddedTextIsMeasuredForAlignment)
{
    Fill({{QStringLiteral("Жук"), 1}});
    TStringList align({"name=R"});
    pdf.SetColumnsAlign(&align);
    const QByteArray file = Run();
    const QByteArray content = PageContents(file).first();
    // 749 is the text line of the first data row and TT1 the embedded face, so the captured number
    // is the x where the Cyrillic word starts.
    static const QRegularExpression td(QStringLiteral("/TT1 10 Tf\\r(\\d+) 749 Td"));
    const auto m = td.match(QString::fromLatin1(content));
    ASSERT_TRUE(m.hasMatch()) << content.toStdString();
    // Right-aligned: the text ends 7 points before the column's right edge (147).
    const int x = m.captured(1).toInt();
    // The exact x depends on the face that was embedded, so only bounds are checked. With the end
    // at 147, a start below 130 means that more than 17 points were measured for the three
    // letters; a width near zero would put the start close to 147.
    EXPECT_LT(x, 140 - 10);
    EXPECT_GT(x, 84);
}

TEST_F(PdfExport, PageFormatsOrientationsAndUnits)
{
    Fill({{QStringLiteral("a"), 1}});
    struct Case {
        TZorbexPageFormat format;
        TZorbexPageOrientation orientation;
        TZorbexUnits units;
        double margin; // left margin in the units, set before turning
        QList<int> media, trim;
    };
    // Portrait margins 84/42/56/56 (left, right, top, bottom); landscape turns them: left is the
    // old bottom, right the old top, top the old left, bottom the old right.
    const Case cases[] = {
        {pfA4, poPortrait, unDot, 84, {0, 0, 594, 840}, {84, 56, 552, 784}},
        {pfA4, poLandscape, unDot, 84, {0, 0, 840, 594}, {56, 42, 784, 510}},
        {pfLetter, poPortrait, unInch, 1, {0, 0, 611, 791}, {72, 56, 569, 735}},
        {pfLegal, poLandscape, unMillimeter, 30, {0, 0, 1007, 611}, {56, 42, 951, 526}},
        {pfA3, poPortrait, unMillimeter, 20, {0, 0, 840, 1189}, {56, 56, 798, 1133}},
        {pfA5, poLandscape, unInch, 0.5, {0, 0, 594, 418}, {56, 42, 538, 382}},
        {pfB5_JIS, poPortrait, unDot, 84, {0, 0, 515, 727}, {84, 56, 473, 671}},
        {pfUS_Std_Fanfold, poPortrait, unDot, 84, {0, 0, 1070, 791}, {84, 56, 1028, 735}},
        {pfFanfold, poLandscape, unDot, 84, {0, 0, 863, 611}, {56, 42, 807, 527}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        // The run of the case before has read through the records.
        set.First();
        // Fresh options for each case, as turning the page swaps the margins and a reused object
        // would carry them into the next case.
        TPDFOptions options;
        options.PageOptions.Units = c.units;
        options.PageOptions.SetFormat(c.format);
        // The margin is kept in points whatever the unit: 1 inch is 72, 30 mm is 85, and 20 mm,
        // which is 56.69 points, shows up as 56 in the trim box.
        options.PageOptions.MarginLeft = UnitsToPoints(c.margin, c.units);
        // Turning has to come last because it moves the margins set so far. In the A5 case the
        // left margin of 0.5 inch, 36 points, becomes the top one, and the trim box ends at 418 -
        // 36 = 382.
        options.PageOptions.SetOrientation(c.orientation);
        pdf.SetOptions(&options);
        Run(QStringLiteral("f%1.pdf").arg(n++));
        const PdfInfo info = ReadPdf(path);
        ASSERT_EQ(info.pages, 1);
        EXPECT_EQ(info.mediaBoxes[0], c.media);
        EXPECT_EQ(info.trimBoxes[0], c.trim);
    }
}

TEST_F(PdfExport, RowsBreakOntoNewPagesWithGridLinesOnEach)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 500; ++i)
        rows.append({QStringLiteral("r%1").arg(i), i});
    Fill(rows);
    const QByteArray file = Run();
    // Every page: the caption row 784..764, rows while y - 20 >= 56: 35 rows (down to 64).
    const int pages = (500 + 34) / 35;
    const PdfInfo info = ReadPdf(path);
    // Fourteen full pages take 490 rows and the fifteenth takes the last 10.
    EXPECT_EQ(info.pages, pages);
    const QList<QByteArray> contents = PageContents(file);
    ASSERT_EQ(contents.size(), pages);
    const QString text = PdfText(path);
    // pdftotext ends each page with a form feed, so the split leaves an extra piece after the last
    // page; the loop goes by the page count and does not touch it.
    const QStringList pageTexts = text.split(QLatin1Char('\f'));
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p);
        int verticals = 0;
        // Counts the vertical lines that start half a line width above the table top. Two columns
        // have three edges, and they must be drawn anew on each page.
        for (const Line &l : Lines(contents[p]))
            verticals += l.x1 == l.x2 && l.y1 == 784.5;
        EXPECT_EQ(verticals, 3);
        const QStringList lines = pageTexts[p].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const int first = 1 + p * 35;
        const int count = std::min(35, 500 - first + 1);
        // The caption row is repeated on every page and adds one line to the count. On the last
        // page first is 491 and count is 500 - 491 + 1 = 10.
        EXPECT_EQ(lines.size(), count + 1);
        EXPECT_EQ(lines.last(), QStringLiteral("r%1 %1").arg(first + count - 1));
    }
}

TEST_F(PdfExport, CellBackgroundFromTheHandler)
{
    Fill({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}});
    QStringList seen;
    // The handler gets record and column numbers from 0 and the cell's text, and changes the look
    // of the cell through its reference parameters.
    pdf.OnGetCellParams = [&](QObject *, int RecNo, int ColNo, const QString &Value, TZorbexColAlign &, TFont &Font,
                              TColor &Background) {
        seen << QStringLiteral("%1:%2:%3").arg(RecNo).arg(ColNo).arg(Value);
        if (RecNo == 1 && ColNo == 1) {
            Background = 0x00FFFF; // yellow
            Font.Color = 0x0000FF; // red
        }
    };
    const QByteArray content = PageContents(Run()).first();
    // One call per data cell, row by row; the caption row does not pass through the handler.
    EXPECT_EQ(seen, QStringList({"0:0:a", "0:1:1", "1:0:b", "1:1:2"}));
    // The second row's second cell: from x 154, 5 points below the text line, 70 wide, 19.5 high.
    EXPECT_TRUE(content.contains("1.000000 1.000000 0.000000 rg\r154.0 724.0 70.0 19.5 re f\r"
                                 "0.000000 0.000000 0.000000 rg\r"));
    // The font colour set by the handler is written ahead of the text object, while the font and
    // its size stay those of the data cells.
    EXPECT_TRUE(content.contains("1.000000 0.000000 0.000000 rg\rBT\r/DataFont 10 Tf\r"));

    // The reader paints it: a yellow pixel in the middle of that cell at 72 dpi.
    const ToolRun r = RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"),
                                                           QStringLiteral("-png"), QStringLiteral("-singlefile"), path,
                                                           folder + QStringLiteral("/page")});
    // With -singlefile pdftoppm adds only ".png" to the given name and no page number, which is
    // why page.png is read next.
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage page(folder + QStringLiteral("/page.png"));
    ASSERT_FALSE(page.isNull());
    // At 72 dpi a pixel is one point, but image rows count from the top, hence height - 730. That
    // height lies within the painted band from 724 to 743.5.
    EXPECT_EQ(page.pixelColor(160, page.height() - 730), QColor(255, 255, 0));
    // The same row in the first column, to the right of its letter: the background must not spill
    // into the neighbouring cell.
    EXPECT_EQ(page.pixelColor(100, page.height() - 730), QColor(255, 255, 255));
}

TEST_F(PdfExport, HeaderLongerThanAPageContinuesOnTheNext)
{
    Fill({{QStringLiteral("a"), 1}});
    TStringList header;
    for (int i = 1; i <= 60; ++i)
        header.Add(QStringLiteral("head %1").arg(i));
    pdf.SetHeader(&header);
    Run();
    // The first page takes 48 of the 60 lines, 48 * 15 = 720 points, and the other 12 leave room
    // for the whole table on the second page.
    EXPECT_EQ(ReadPdf(path).pages, 2);
    const QStringList pages = PdfText(path).split(QLatin1Char('\f'));
    // 784 - 56 leaves room for 48 lines of 15 points.
    EXPECT_TRUE(pages[0].trimmed().endsWith(QStringLiteral("head 48")));
    EXPECT_TRUE(pages[1].trimmed().startsWith(QStringLiteral("head 49\n")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("name qty\na 1")));
}

// 50 rows of 13 columns: the columns that do not fit beside each other go onto further pages, the
// rows flow over as many pages as they need, every page at the font's own size, and no word lies
// outside its cell (pdftotext's word boxes), a number too wide for its column included.
TEST_F(PdfExport, WideAndLongTablesFlowOverReadablePages)
{
    // Fill is not used here because it would define its own two columns.
    set.AddFieldDef(QStringLiteral("big"), DbFieldType::Largeint);
    for (int c = 1; c < 13; ++c)
        set.AddFieldDef(QStringLiteral("c%1").arg(c), DbFieldType::String, 12);
    set.Open();
    for (int r = 0; r < 50; ++r) {
        QVariantList row{QStringLiteral("9223372036854775807")};
        for (int c = 1; c < 13; ++c)
            row << QStringLiteral("v%1x%2 word").arg(r).arg(c);
        set.AppendRecord(row);
    }
    set.First();
    pdf.SetDataSet(&set);
    // The number has 19 digits and its column is set to six characters, yet the word check below
    // still wants it inside the columns of its page.
    TStringList widths({"big=6"});
    pdf.SetColumnsWidth(&widths);
    const QByteArray file = Run();
    const QList<QByteArray> pages = PageContents(file);
    // The groups and positions describe the layout of the last run, so they are read after Run. A
    // group is a pair of column indexes, the last one included.
    const int groups = int(pdf.ColumnGroups().size());
    ASSERT_GT(groups, 1);
    ASSERT_GT(pages.size(), groups);
    // Each block of rows is printed once for every group of columns, so the pages come in whole
    // sets; more pages than groups means that the rows were broken up as well.
    EXPECT_EQ(pages.size() % groups, 0);
    for (const QByteArray &page : pages)
        EXPECT_FALSE(page.contains(" cm\r")) << "no page is scaled";
    // Looks at each font selection in the file, captions included: shrinking the type to fit the
    // columns would show as a size other than 10.
    static const QRegularExpression size(QStringLiteral("/\\S+ (\\d+) Tf"));
    for (auto m = size.globalMatch(QString::fromLatin1(file)); m.hasNext();)
        EXPECT_EQ(m.next().captured(1), QStringLiteral("10"));
    // ColumnPositions has one entry more than there are columns, so last + 1 is the right edge of
    // a group's last column, and that must not pass the print box.
    const TPDFBox box = pdf.LayoutBox();
    for (const auto &[first, last] : pdf.ColumnGroups())
        EXPECT_LE(pdf.ColumnPositions()[last + 1], box.Right);

    // Every word in its cell: on page p the columns of group p mod groups.
    const ToolRun r = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    ASSERT_EQ(r.code, 0);
    static const QRegularExpression pageRe(QStringLiteral("<page [^>]*>(.*?)</page>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    // Captures the left edge, the right edge and the text of a word; the vertical position is not
    // looked at.
    static const QRegularExpression wordRe(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    int p = 0, seen = 0;
    for (auto pm = pageRe.globalMatch(QString::fromUtf8(r.out)); pm.hasNext(); ++p) {
        // The groups change fastest: all groups of the first block of rows come before the second
        // block, so the page number modulo the number of groups names the group.
        const auto [first, last] = pdf.ColumnGroups()[p % groups];
        // Each page's columns start at the print box's left.
        const int left = box.Left;
        const int right = pdf.ColumnPositions()[last + 1];
        for (auto wm = wordRe.globalMatch(pm.next().captured(1)); wm.hasNext();) {
            const auto w = wm.next();
            // Half a point of tolerance on both sides allows for rounding in the reported boxes.
            EXPECT_GE(w.captured(1).toDouble(), left - 0.5) << w.captured(3).toStdString();
            EXPECT_LE(w.captured(2).toDouble(), right + 0.5) << w.captured(3).toStdString();
            ++seen;
        }
    }
    EXPECT_EQ(p, pages.size());
    // Each of the 600 text cells holds two words, so this bound is easily met; it keeps the loop
    // from passing when the patterns match nothing.
    EXPECT_GT(seen, 50 * 12);
    const QString text = PdfText(path);
    for (int row = 0; row < 50; ++row)
        for (int c = 1; c < 13; ++c)
            EXPECT_TRUE(text.contains(QStringLiteral("v%1x%2").arg(row).arg(c))) << row << "," << c;
}

// A character that no installed font holds is drawn as "?" and said so in the run's log; a new
// run starts its log afresh.
TEST_F(PdfExport, ACharacterNoFontHoldsIsNotedInTheRunsLog)
{
    // U+10FFFD is a private-use code point outside the 16-bit range, so the text is built from two
    // code points and not from two QChars.
    const char32_t odd[] = {U'x', U'\U0010FFFD'};
    Fill({{QString::fromUcs4(odd, 2), 1}});
    Run();
    ASSERT_EQ(pdf.Notes().size(), 1);
    EXPECT_TRUE(pdf.Notes().constFirst().contains(QStringLiteral("U+10FFFD"))) << pdf.Notes().constFirst().toStdString();
    // The only record is edited in place and the same exporter runs again, so the notes can be
    // empty only if the second run cleared those of the first.
    set.First();
    set.Edit();
    set.FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("plain"));
    set.Post();
    Run(QStringLiteral("again.pdf"));
    EXPECT_TRUE(pdf.Notes().isEmpty());
}

TEST_F(PdfExport, SameBytesInADecimalCommaLocale)
{
    Fill({{QStringLiteral("a"), 1}, {QStringLiteral("Жук"), 2}});
    // The spacing, the line colour and the grey background make the export write fractions, the
    // numbers in which a decimal comma could appear.
    pdf.Options()->RowSpacing = 0.75;
    pdf.Options()->GridLineColor = 0x336699;
    pdf.OnGetCellParams = [](QObject *, int, int, const QString &, TZorbexColAlign &, TFont &, TColor &Background) {
        Background = 0xC0C0C0;
    };
    const QByteArray plain = Run(QStringLiteral("c.pdf"));
    // 0x336699 has red in the low byte: 0x99, 0x66 and 0x33 of 255 give 0.6, 0.4 and 0.2. The
    // assertion makes sure that the file to compare with does hold fractions with a point.
    ASSERT_TRUE(plain.contains("0.600000 0.400000 0.200000 RG"));

    // A C library locale whose decimal separator is a comma, built when the system has none.
    QTemporaryDir locales;
    // With a null pointer setlocale only reports the current locale. The string belongs to the C
    // library and later calls may overwrite it, so it is copied.
    const QByteArray saved = std::setlocale(LC_ALL, nullptr);
    // A null result means that the variable was not set at all, and the restoring code below then
    // removes it instead of setting it to an empty text.
    const QByteArray savedPath = qgetenv("LOCPATH");
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        const ToolRun r = RunTool(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"),
                                                                QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                                locales.filePath(QStringLiteral("de_DE.UTF-8"))});
        // The compiled file is what counts here and not the tool's exit code, which can be nonzero
        // for mere warnings.
        ASSERT_TRUE(QFileInfo::exists(locales.filePath(QStringLiteral("de_DE.UTF-8/LC_NUMERIC"))))
            << r.err.toStdString();
        // The C library searches LOCPATH for locales, so it has to point at the new folder before
        // setlocale is tried again.
        qputenv("LOCPATH", QFile::encodeName(locales.path()));
        ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    }
    char probe[16];
    // Shows that C formatting really uses the comma now; without that, equal files would say
    // nothing about the locale.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");
    {
        LocaleScope german("de_DE");
        set.First();
        const QByteArray local = Run(QStringLiteral("d.pdf"));
        // The files must agree byte for byte, so besides number formatting anything that differs
        // from run to run, such as a time stamp, would fail here.
        EXPECT_TRUE(plain == local) << "the files differ";
    }
    std::setlocale(LC_ALL, saved.constData());
    if (savedPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", savedPath);
}
