// The RTF export: the document's bytes, its font and colour tables growing behind written rows,
// cell styling by handlers, and what an outside reader (unrtf) reads back.
#include "export/ZorbexRTF.h"
#include "tests/export/TextExportFixtures.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

// The cells of each table row as unrtf's HTML shows them, entities decoded, line breaks as "\n".
// unrtf opens a row or cell only at its first text, so a
// leading character or an empty cell can come before the tags: text counts for the cell that
// the next closing tag ends.
QList<QStringList> ReadRtfTable(const QString &Path)
{
    const ToolRun r = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), Path});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    QString html = QString::fromUtf8(r.out);
    const qsizetype from = html.indexOf(QStringLiteral("<table")), to = html.lastIndexOf(QStringLiteral("</table>"));
    if (from < 0 || to < from)
        return {};
    html = html.mid(from, to - from).remove(QLatin1Char('\n'));
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    static const QRegularExpression token(QStringLiteral("<(/?)(\\w+)[^>]*>|([^<]+)"));
    for (auto m = token.globalMatch(html); m.hasNext();) {
        const auto t = m.next();
        if (t.hasCaptured(3)) {
            const QString text =
                QTextDocumentFragment::fromHtml(QStringLiteral("<p>|") + t.captured(3) + QStringLiteral("|</p>")).toPlainText();
            cell += text.mid(1, text.size() - 2);
        } else if (t.captured(2) == QLatin1String("br")) {
            cell += QLatin1Char('\n');
        } else if (t.captured(1) == QLatin1String("/") && t.captured(2) == QLatin1String("td")) {
            row << cell;
            cell.clear();
        } else if (t.captured(1) == QLatin1String("/") && t.captured(2) == QLatin1String("tr")) {
            rows << row;
            row.clear();
        }
    }
    return rows;
}

int CellX(int Width)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    font.setBold(true);
    return Width * QFontMetrics(font).horizontalAdvance(QLatin1Char('X')) * 15 + 10;
}

class RtfExport : public ::testing::Test
{
protected:
    RtfExport()
    {
        set.AddFieldDef(QStringLiteral("Name"), DbFieldType::String, 60);
        set.AddFieldDef(QStringLiteral("Qty"), DbFieldType::Integer);
        set.Open();
        set.AppendRecord({QStringLiteral("Café"), 5});
        set.First();
        rtf.SetDataSet(&set);
        TStringList widths({"Name=10", "Qty=4"});
        rtf.SetColumnsWidth(&widths);
    }

    QString Run()
    {
        path = ExportInto(rtf, FreshDir(QStringLiteral("rtf")), QStringLiteral("out.rtf"));
        return QString::fromLatin1(ReadAll(path));
    }

    DbMemDataSet set;
    TZorbexRTF rtf;
    QString path;
};

const QString kBorders = QStringLiteral("\\clbrdrl\\brdrth \\clbrdrr\\brdrth \\clbrdrt\\brdrth \\clbrdrb\\brdrth\r\n");

} // namespace

TEST_F(RtfExport, TheDocumentOfTwoColumnsAndOneRecord)
{
    const int x1 = 36 + CellX(10), x2 = x1 + CellX(4);
    const QString expected =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720\r\n"
                       "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}}\r\n"
                       "{\\colortbl\\red0\\green0\\blue0;}\r\n"
                       "\\f0\\fs20\r\n"
                       "\\paperw11906\r\n"
                       "\\paperh16838\r\n"
                       "\\par\r\n"
                       "\\trowd\\trql\\trgaph0\\trleft36\r\n")
        + kBorders + QStringLiteral("\\cellx%1\r\n").arg(x1) + kBorders + QStringLiteral("\\cellx%1\r\n").arg(x2)
        + QStringLiteral("\\f0\\fs20\r\n"
                         "\\pard\\intbl\\li30\\ri30{\\b Name}\\cell\\pard\\intbl\\li30\\ri30{\\b Qty}\\cell\\row\r\n"
                         "\\f0\\fs20\r\n"
                         "\\pard\\intbl\\li30\\ri30\\ql{Caf\\u233\\'e9}\\cell\\pard\\intbl\\li30\\ri30\\qr{5}\\cell\\row\r\n"
                         "\\pard\r\n"
                         "\\par\r\n"
                         "}");
    EXPECT_EQ(Run(), expected);
}

TEST_F(RtfExport, UnrtfReadsBackEveryValue)
{
    const QList<QVariant> values = {
        QStringLiteral("back\\slash {braces}"),
        QStringLiteral("the text \\par stays"),
        QStringLiteral("crlf\r\nlf\nand cr\rend"),
        QStringLiteral("é ß € Ж 日本"),
        QStringLiteral("smile \U0001F600 end"),
        QStringLiteral(""),
        QVariant(),
    };
    set.EmptyTable();
    for (int i = 0; i < values.size(); ++i)
        set.AppendRecord({values[i], i});
    set.First();
    rtf.Formats()->SetNullString(QStringLiteral("(null)"));
    Run();
    const QList<QStringList> rows = ReadRtfTable(path);
    ASSERT_EQ(rows.size(), values.size() + 1);
    EXPECT_EQ(rows[0], QStringList({"Name", "Qty"}));
    for (int i = 0; i < values.size(); ++i) {
        QString expected = values[i].isNull() ? QStringLiteral("(null)") : values[i].toString();
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        EXPECT_EQ(rows[i + 1], QStringList({expected, QString::number(i)})) << i;
    }
}

// A value's line breaks are paragraph ends of its cell and nothing more: LibreOffice reads each
// line back as it was, without a blank added at its end (Word's file is the same text).
TEST_F(RtfExport, LibreOfficeReadsLineBreaksBackWithoutABlank)
{
    set.EmptyTable();
    set.AppendRecord({QStringLiteral("crlf\r\nlf\nand cr\rend"), 1});
    set.AppendRecord({QStringLiteral("line1\nline2"), 2});
    set.First();
    Run();
    const QString out = FreshDir(QStringLiteral("rtf-lo"));
    const ToolRun r = RunTool(QStringLiteral("soffice"),
                              {QStringLiteral("-env:UserInstallation=file://") + out + QStringLiteral("/profile"),
                               QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                               QStringLiteral("--outdir"), out, path});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QString text = QString::fromUtf8(ReadAll(out + QStringLiteral("/out.txt")));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // A paragraph a line, the cells of a row one after the other.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    EXPECT_EQ(lines.mid(lines.indexOf(QStringLiteral("Name")), 10), (QStringList{"Name", "Qty", "crlf", "lf", "and cr", "end", "1", "line1", "line2", "2"}));
}

TEST(RtfWriter, TablesGrowBehindWrittenTextWhichStaysUnchanged)
{
    const auto document = [](bool MoreEntries) {
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        TZorbexRTFWriter w(nullptr, &out);
        w.WriteOpenBrace();
        w.WriteHeader();
        w.AddFont({0, QStringLiteral("nil"), QStringLiteral("arial")});
        w.AddFont({1, QStringLiteral("nil"), QStringLiteral("Times")});
        w.WriteFontTable();
        w.AddColor({0, 0, 0});
        w.WriteColorTable();
        w.WriteLn(QStringLiteral("row one"));
        QString text;
        w.FontToRTF(TFont{}, false, text); // "Sans Serif", 8 points
        if (MoreEntries) {
            TFont font;
            font.Name = QStringLiteral("Arial");
            font.Size = 12;
            w.FontToRTF(font, true, text);
            EXPECT_EQ(text, QStringLiteral("\\f0\\fs24"));
            w.FontToRTF(TFont{}, false, text);
            EXPECT_EQ(text, QStringLiteral("\\f2\\fs16"));
            w.ColorToRTF(0x3020FF, true, text);
            EXPECT_EQ(text, QStringLiteral("\\cbpat1"));
            w.ColorToRTF(clBlack, false, text);
            EXPECT_EQ(text, QStringLiteral("\\cf0"));
        }
        w.WriteLn(QStringLiteral("row two"));
        w.WriteCloseBrace();
        EXPECT_TRUE(out.data().isEmpty()); // nothing reaches the stream before the end
        w.Finish();
        return QString::fromLatin1(out.data());
    };
    // Without a new colour and with the two start fonts only (the third is looked up, not
    // written, in both), and with a written font switch and a colour after the rows.
    const QString head = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720\r\n");
    const QString fonts = QStringLiteral("{\\fonttbl{\\f0\\fnil arial;}{\\f1\\fnil Times;}{\\f2\\fnil Sans Serif;}}\r\n");
    EXPECT_EQ(document(false), head + fonts + QStringLiteral("{\\colortbl\\red0\\green0\\blue0;}\r\nrow one\r\nrow two\r\n}"));
    EXPECT_EQ(document(true), head + fonts
                                  + QStringLiteral("{\\colortbl\\red0\\green0\\blue0;\\red255\\green32\\blue48;}\r\n"
                                                   "row one\r\n\\f0\\fs24\r\nrow two\r\n}"));
}

TEST_F(RtfExport, HandlersAndOptionsStyleTheCells)
{
    struct Case {
        const char *name;
        std::function<void()> setUp;
        QStringList present;
        QStringList absent;
    };
    const QList<Case> cases = {
        {"red background",
         [&] {
             rtf.OnGetCellParams = [](QObject *, int, int Col, const QString &, TZorbexColAlign &, TFont &, TColor &Back) {
                 if (Col == 0)
                     Back = clRed;
             };
         },
         {"{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;}", "\\pard\\intbl\\li30\\ri30\\cbpat1\\ql{Caf",
          "\\pard\\intbl\\li30\\ri30\\qr{5}"},
         {}},
        {"another font",
         [&] {
             rtf.OnGetCellParams = [](QObject *, int, int Col, const QString &, TZorbexColAlign &, TFont &Font, TColor &) {
                 if (Col == 1)
                     Font.Name = QStringLiteral("Courier New");
             };
         },
         {"{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}{\\f2\\fnil Courier New;}}", "\\qr{\\f2\\fs20 5}\\cell"},
         {}},
        {"bold default font",
         [&] {
             rtf.Options()->DefaultFont()->Style.include(fsBold);
             rtf.OnGetCellParams = [](QObject *, int, int, const QString &, TZorbexColAlign &, TFont &Font, TColor &) {
                 Font.Style.exclude(fsBold);
             };
         },
         {"\\ql{\\b Caf", "\\qr{\\b 5}"},
         {}},
        {"landscape",
         [&] { rtf.Options()->SetPageOrientation(poLandscape); },
         {"\\f0\\fs20\r\n\\landscape\r\n\\paperw16838\r\n\\paperh11906\r\n\\par\r\n"},
         {"\\paperw11906"}},
        {"header and footer",
         [&] {
             TStringList header({"Stock", "Größe"}), footer({"Total", "End"});
             rtf.SetHeader(&header);
             rtf.SetFooter(&footer);
         },
         {"\\paperh16838\r\nStock\r\n\\par\r\nGr\\u246\\'f6\\u223\\'dfe\r\n\\par\r\n\\par\r\n\\trowd",
          "\\pard\r\n\\par\r\n\\par\r\nTotal\r\n\\par\r\nEnd\r\n}"},
         {}},
        {"no captions", [&] { rtf.SetAllowCaptions(false); }, {"\\qr{5}\\cell\\row"}, {"Name}\\cell"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rtf.OnGetCellParams = nullptr;
        TRTFOptions fresh;
        rtf.Options()->Assign(&fresh);
        rtf.Options()->SetPageOrientation(poPortrait);
        TStringList none;
        rtf.SetHeader(&none);
        rtf.SetFooter(&none);
        rtf.SetAllowCaptions(true);
        c.setUp();
        const QString doc = Run();
        for (const QString &p : c.present)
            EXPECT_TRUE(doc.contains(p)) << p.toStdString() << "\n" << doc.toStdString();
        for (const QString &a : c.absent)
            EXPECT_FALSE(doc.contains(a)) << a.toStdString();
        // unrtf keeps text after a table in its last row, so only the table's own rows are compared.
        QList<QStringList> expected = {{"Café", "5"}};
        if (rtf.AllowCaptions())
            expected.prepend({"Name", "Qty"});
        EXPECT_EQ(ReadRtfTable(path).mid(0, expected.size()), expected);
    }
}

TEST_F(RtfExport, AnAbortedExportIsClosedOnce)
{
    set.EmptyTable();
    for (int i = 0; i < 5; ++i)
        set.AppendRecord({QStringLiteral("r%1").arg(i), i});
    set.First();
    rtf.OnExportedRecord = [this](QObject *, int RecNo) {
        if (RecNo == 1)
            rtf.Abort();
    };
    // Into a file nothing is written; into a stream the document is closed once.
    Run();
    EXPECT_FALSE(QFileInfo::exists(path));
    const QByteArray bytes = ExportToBytes(rtf);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString doc = QString::fromLatin1(bytes);
    EXPECT_TRUE(doc.endsWith(QStringLiteral("\\row\r\n\\pard\r\n\\par\r\n}")));
    EXPECT_EQ(doc.count(QStringLiteral("\\pard\r\n\\par\r\n}")), 1);
    const QList<QStringList> rows = ReadRtfTable(path);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2], QStringList({"r1", "1"}));
}

// A table far wider than the page (the widths of 24 columns of a table's fields, 39 inches in
// all): every table of the document fits the printable width of the page (A4 less the default
// margins of 1800 twips), each column at least as wide as its bold caption and "Null" need, the
// columns that are wider than that keeping the proportions of their widths; the columns that do
// not fit beside the others at their least widths go into a table below, and every value is
// still in the document.
TEST(RtfLayout, AWideTableFitsThePageWidthWithEveryColumnWideEnoughForItsWords)
{
    DbMemDataSet set;
    QStringList names;
    for (int i = 0; i < 24; ++i) {
        const QString name = i % 3 == 0 ? QStringLiteral("bin%1").arg(i) : QStringLiteral("Description%1").arg(i);
        names << name;
        set.AddFieldDef(name, DbFieldType::String, i % 3 == 0 ? 4 : 200);
    }
    set.Open();
    for (int r = 0; r < 50; ++r) {
        QList<QVariant> values;
        for (int i = 0; i < 24; ++i)
            values << (r % 2 ? QVariant() : QVariant(QStringLiteral("v%1 of row %2").arg(i).arg(r)));
        set.AppendRecord(values);
    }
    set.First();
    for (const TZorbexPageOrientation orientation : {poPortrait, poLandscape}) {
        SCOPED_TRACE(int(orientation));
        TZorbexRTF rtf;
        rtf.SetDataSet(&set);
        rtf.Options()->SetPageOrientation(orientation);
        rtf.Formats()->SetNullString(QStringLiteral("Null"));
        const QString path = ExportInto(rtf, FreshDir(QStringLiteral("rtf-wide")), QStringLiteral("wide.rtf"));
        const QString doc = QString::fromLatin1(ReadAll(path));
        const int printable = (orientation == poLandscape ? 16838 : 11906) - 2 * 1800;

        QFont header(QStringLiteral("Arial"));
        header.setPointSize(10);
        header.setBold(true);
        QFont data(QStringLiteral("Arial"));
        data.setPointSize(10);
        const QFontMetricsF captions(header), values(data);
        const auto twips = [](const QFontMetricsF &M, const QString &Text) { return M.horizontalAdvance(Text) * 1440 / M.fontDpi(); };

        // Each table: its row definition's right edges.
        static const QRegularExpression rowDef(QStringLiteral("\\\\trowd[^\\r]*\\r\\n((?:\\\\clbrdrl[^\\r]*\\r\\n\\\\cellx\\d+\\r\\n)+)"));
        static const QRegularExpression cellx(QStringLiteral("\\\\cellx(\\d+)"));
        int column = 0;
        QList<double> widths;
        for (auto m = rowDef.globalMatch(doc); m.hasNext();) {
            const QString cells = m.next().captured(1);
            int left = 36;
            for (auto c = cellx.globalMatch(cells); c.hasNext();) {
                const int right = c.next().captured(1).toInt();
                EXPECT_LE(right, printable) << "column " << column;
                const double width = right - left;
                EXPECT_GE(width, twips(captions, names.value(column)) + 60) << names.value(column).toStdString();
                EXPECT_GE(width, twips(values, QStringLiteral("Null")) + 60) << column;
                widths << width;
                left = right;
                ++column;
            }
        }
        EXPECT_EQ(column, 24) << "every column in one of the tables";
        // The wide columns keep the proportions of their widths (equal here) within a table.
        ASSERT_EQ(widths.size(), 24);
        EXPECT_NEAR(widths[1] / widths[2], 1.0, 0.01);
        // Every value, once, in the document.
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(doc.count(QStringLiteral("{v%1 of row 0}").arg(i)), 1) << i;
        EXPECT_EQ(doc.count(QStringLiteral("{Null}")), 24 * 25);
    }
}
