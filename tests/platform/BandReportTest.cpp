/*
 * Checks the report engine from a text layout to finished output. A layout is loaded into a
 * report, data sets and handlers are attached, and preparing it yields pages of placed items,
 * which the tests then read back. The export and painting tests skip the layout and fill the pages
 * by hand, so their expected bytes and pixels depend on a few known rectangles. Data sets and the
 * variables the handlers capture are locals that must outlive the call that prepares the report.
 */
#include "platform/report/BandReport.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Shared by the loading, refusal and paging tests, so a change here shifts their expected values.
// Each literal is one layout line after C++ unescaping: the Item text reaches the loader as a, two
// backslashes, b, backslash, n, c, and loads as a, one backslash, b, a line break, c.
const QStringList kLayout = {
    QStringLiteral("[Report]"),
    QStringLiteral("Name=Sample"),
    QStringLiteral("Paper=Letter"),
    QStringLiteral("Margins=20,30,20,30"),
    QStringLiteral("[Object Item]"), // objects may come before their band
    QStringLiteral("Band=Items"),
    QStringLiteral("Rect=10,0,200,18"),
    QStringLiteral("Text=Item [ITEM] a\\\\b\\nc"),
    QStringLiteral("Font=Serif,11,BI"),
    QStringLiteral("Color=#336699"),
    QStringLiteral("Align=Right Top"),
    QStringLiteral("Frame=1"),
    QStringLiteral("[Band Header]"),
    QStringLiteral("Kind=PageHeader"),
    QStringLiteral("Height=20"),
    QStringLiteral("[Object Head]"),
    QStringLiteral("Band=Header"),
    QStringLiteral("Rect=0,0,300,20"),
    QStringLiteral("Text=Head [PAGE#]"),
    QStringLiteral("[Band Items]"),
    QStringLiteral("Kind=Data"),
    QStringLiteral("DataSet=items"),
    QStringLiteral("Height=18"),
    QStringLiteral("[Band Notes]"),
    QStringLiteral("Kind=Section"),
    QStringLiteral("Parent=Items"),
    QStringLiteral("Visible=[SHOW]"),
    QStringLiteral("Height=18"),
    QStringLiteral("[Object Note]"),
    QStringLiteral("Band=Notes"),
    QStringLiteral("Rect=20,0,200,18"),
    QStringLiteral("Text=Note [ITEM]"),
    QStringLiteral("[Band Footer]"),
    QStringLiteral("Kind=PageFooter"),
    QStringLiteral("Height=20"),
    QStringLiteral("[Object Foot]"),
    QStringLiteral("Band=Footer"),
    QStringLiteral("Rect=0,0,300,20"),
    QStringLiteral("Text=- [PAGE#] -"),
};

// Flattens the pages in order into one list, so that a count over it catches a text printed twice
// on different pages as well as one that is missing.
QStringList AllTexts(const TPreparedReport &Pages)
{
    QStringList out;
    for (const TReportPage &p : Pages.Pages)
        for (const TReportItem &i : p.Items)
            out << i.Text;
    return out;
}

// Needs the pdftotext tool on the path. The last argument, a dash, sends the text to standard
// output, and -layout keeps cells of one row on one line. If the tool does not start or finish
// within 30 seconds, the check fails but the test goes on with whatever was read.
QString PdfText(const QString &File)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), File, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(BandReportLayout, ReadsTheFormatAndWritesItBackUnchanged)
{
    TBandReport report;
    report.LoadFromLines(kLayout);
    EXPECT_EQ(report.Name, "Sample");
    EXPECT_EQ(report.PaperSize, QPageSize::Letter);
    EXPECT_EQ(report.Margins, QMarginsF(20, 30, 20, 30));
    // The layout has four band sections, but Notes names Items as its parent and becomes its
    // child. That leaves Header, Items and Footer at the top level, with Items at index 1.
    ASSERT_EQ(report.Bands.size(), 3u);
    const TReportBand &items = report.Bands[1];
    EXPECT_EQ(items.Kind, TReportBandKind::Data);
    EXPECT_EQ(items.DataSet, "items");
    ASSERT_EQ(items.Children.size(), 1u);
    EXPECT_EQ(items.Children[0].Name, "Notes");
    EXPECT_EQ(items.Children[0].Visible, "[SHOW]");
    const TReportObject *item = report.FindObject(QStringLiteral("Item"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Text, "Item [ITEM] a\\b\nc");
    EXPECT_EQ(item->Rect, QRectF(10, 0, 200, 18));
    EXPECT_TRUE(item->Font.bold() && item->Font.italic());
    EXPECT_EQ(item->Font.pointSizeF(), 11);
    EXPECT_EQ(item->Color, QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(item->Align, Qt::AlignRight | Qt::AlignTop);
    EXPECT_TRUE(item->Frame);

    TBandReport copy;
    copy.LoadFromLines(report.SaveToLines());
    // The two saves are compared with each other and not with kLayout, because the writer may
    // order sections differently, for instance an object after its band.
    EXPECT_EQ(copy.SaveToLines(), report.SaveToLines());
    EXPECT_EQ(copy.FindObject(QStringLiteral("Item"))->Text, item->Text);
    EXPECT_EQ(copy.Bands[1].Children[0].Objects[0].Name, "Note");
}

TEST(BandReportLayout, ABrokenLayoutIsRefusedAndTheOldOneStays)
{
    // Each case breaks one rule of the format; what is printed with a failure to tell the cases
    // apart. In the last one A hangs under B and B under A, so neither band could be reached from
    // the top level.
    const struct {
        const char *what;
        QStringList lines;
    } cases[] = {
        {"no report section", {QStringLiteral("[Band A]"), QStringLiteral("Kind=Data")}},
        {"binary bytes", {QString::fromLatin1("\x01\x02\x03garbage\xff")}},
        {"unknown band kind", {QStringLiteral("[Report]"), QStringLiteral("[Band A]"), QStringLiteral("Kind=Sideways")}},
        {"object without its band", {QStringLiteral("[Report]"), QStringLiteral("[Object X]"), QStringLiteral("Band=Nowhere"),
                                      QStringLiteral("Rect=0,0,1,1")}},
        {"bad rectangle", {QStringLiteral("[Report]"), QStringLiteral("[Band A]"), QStringLiteral("[Object X]"),
                           QStringLiteral("Band=A"), QStringLiteral("Rect=0,zero,1,1")}},
        {"parent cycle", {QStringLiteral("[Report]"), QStringLiteral("[Band A]"), QStringLiteral("Parent=B"),
                          QStringLiteral("[Band B]"), QStringLiteral("Parent=A")}},
    };
    for (const auto &c : cases) {
        TBandReport report;
        report.LoadFromLines(kLayout);
        // Snapshot of a good report taken just before the bad load. A loader that cleared or
        // filled the report before finding the error would make the second save differ. Each case
        // starts from a fresh report, so damage from one cannot hide in the next.
        const QStringList before = report.SaveToLines();
        EXPECT_THROW(report.LoadFromLines(c.lines), EReportError) << c.what;
        EXPECT_EQ(report.SaveToLines(), before) << c.what;
    }
    TBandReport report;
    // A file that cannot be read raises the same exception type as a malformed layout, so callers
    // need only one handler.
    EXPECT_THROW(report.LoadFromFile(tidewell::test::ScratchDir() + QStringLiteral("/missing.frf")), EReportError);
}

TEST(BandReportLayout, RecordsPagesVariablesAndSections)
{
    TBandReport report;
    report.LoadFromLines(kLayout);
    TReportDataSet items(QStringLiteral("items"));
    // 60 item rows and 30 note rows of 18 units need 1620 units. A Letter page leaves 1056 - 60
    // for the margins - 40 for header and footer = 956, so the data must break across pages.
    items.RangeEnd = 60; // more than a page holds
    report.AddDataSet(&items);
    int beginDoc = 0;
    QList<int> pagesBegun;
    report.OnBeginDoc = [&] { ++beginDoc; };
    report.OnBeginPage = [&](int index) { pagesBegun << index; };
    // Runs while the report is being prepared and reads the data set's current record, which
    // counts from 0. Record 0 prints as item 1 and hides the note, record 1 prints as item 2 and
    // shows it. Other names are left alone, so the number for PAGE# has to come from the report
    // itself.
    report.OnGetValue = [&](const QString &name, QString &value) {
        if (name == QLatin1String("ITEM"))
            value = QString::number(items.RecNo() + 1);
        else if (name == QLatin1String("SHOW"))
            value = items.RecNo() % 2 ? QStringLiteral("true") : QStringLiteral("False");
    };
    // Changes the object it is given, so the change must last for one printing only. If it stayed
    // in the layout, the second note would read Note 4!! and the exact counts below would fail.
    report.OnBeforePrint = [](TReportObject &o, const TReportBand &) {
        if (o.Name == QLatin1String("Note"))
            o.Text += QStringLiteral("!");
    };

    const TPreparedReport pages = report.Prepare();
    EXPECT_EQ(beginDoc, 1);
    ASSERT_GE(pages.PageCount(), 2);
    // One notice for each page, with indexes from 0, whereas the printed PAGE# starts at 1.
    EXPECT_EQ(pagesBegun.size(), pages.PageCount());
    EXPECT_EQ(pagesBegun.front(), 0);
    const QStringList texts = AllTexts(pages);
    // The count compares whole strings, so Item 1 is not mistaken for Item 11. A record lost or
    // repeated at a page break shows up as 0 or 2.
    for (int i = 1; i <= 60; ++i) {
        EXPECT_EQ(texts.count(QStringLiteral("Item %1 a\\b\nc").arg(i)), 1) << i;
        // The section prints after even records only, with the before-print change.
        EXPECT_EQ(texts.count(QStringLiteral("Note %1!").arg(i)), i % 2 == 0 ? 1 : 0) << i;
    }
    for (int p = 1; p <= pages.PageCount(); ++p) {
        EXPECT_EQ(texts.count(QStringLiteral("Head %1").arg(p)), 1);
        EXPECT_EQ(texts.count(QStringLiteral("- %1 -").arg(p)), 1);
    }
    // Nothing is placed past the footer of a Letter page (11 in = 1056 units, margin 30).
    for (const TReportPage &p : pages.Pages)
        for (const TReportItem &i : p.Items)
            EXPECT_LE(i.Rect.bottom(), 1056 - 30 + 0.01) << i.Text.toStdString();
}

TEST(BandReportLayout, WideCrossRowsContinueBelowAndLongRichTextGoesOnOverPages)
{
    TBandReport report;
    report.LoadFromLines({QStringLiteral("[Report]"), QStringLiteral("[Band Cols]"), QStringLiteral("CrossDataSet=cols"),
                          QStringLiteral("Height=18"), QStringLiteral("[Object Cell]"), QStringLiteral("Band=Cols"),
                          QStringLiteral("Rect=0,0,50,18"), QStringLiteral("Text=c[COL]"), QStringLiteral("[Band Text]"),
                          QStringLiteral("Height=10"), QStringLiteral("[Object Body]"), QStringLiteral("Band=Text"),
                          QStringLiteral("Kind=Rich"), QStringLiteral("Rect=0,0,700,10")});
    TReportDataSet cols(QStringLiteral("cols"));
    cols.RangeEnd = 6;
    report.AddDataSet(&cols);
    report.OnGetValue = [&](const QString &, QString &value) { value = QString::number(cols.RecNo() + 1); };
    // Columns are numbered from 1 here. The first two take 200 units and the third would bring the
    // row to 884, so it moves down; with it in place the fourth would reach 784 and moves down
    // again.
    report.OnColumnWidth = [](int column, double &width) { width = column == 3 ? 684 : 100; };
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("line %1").arg(i);
    // The document is far taller than the 10-unit band that holds it, so its 300 lines have to be
    // carried over several pages. The handler shares ownership of it with the report object
    // through the pointer.
    auto doc = std::make_shared<QTextDocument>();
    doc->setPlainText(lines.join(QLatin1Char('\n')));
    report.OnBeforePrint = [&](TReportObject &o, const TReportBand &) {
        if (o.Name == QLatin1String("Body"))
            o.Document = doc;
    };

    const TPreparedReport pages = report.Prepare();
    ASSERT_GE(pages.PageCount(), 3);
    // Every column prints once; the 684-wide third one and the rest go on below the first two.
    std::vector<TReportItem> cells;
    // Body lines start with the word line, so a leading c picks out just the column cells, c1 to
    // c6.
    for (const TReportItem &i : pages.Pages[0].Items)
        if (i.Text.startsWith(QLatin1Char('c')))
            cells.push_back(i);
    // Stops the test here if a cell is missing, since the checks below index the vector directly.
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[0].Rect.top(), cells[1].Rect.top());
    EXPECT_GT(cells[2].Rect.top(), cells[1].Rect.top());
    EXPECT_EQ(cells[2].Rect.left(), cells[0].Rect.left());
    EXPECT_GT(cells[3].Rect.top(), cells[2].Rect.top());

    // The text's lines, read back from the pages, are each there once and in order.
    QStringList printed;
    for (int p = 0; p < pages.PageCount(); ++p)
        for (const TPreparedReport::TLine &l : pages.PageLines(p))
            for (const auto &cell : l.Cells)
                if (cell.second.startsWith(QLatin1String("line ")))
                    printed << cell.second;
    // Comparing the full lists catches a line dropped, doubled or moved where the text passes from
    // one page to the next.
    EXPECT_EQ(printed, lines);
}

TEST(BandReportFiles, ExportsWriteTheLinesOfThePages)
{
    TPreparedReport pages;
    pages.Layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    pages.Pages.resize(2);
    const auto add = [&](int page, int row, double x, double y, const QString &text) {
        TReportItem i;
        i.Rect = QRectF(x, y, 90, 18);
        i.Text = text;
        i.Row = row;
        pages.Pages[size_t(page)].Items.push_back(i);
    };
    // The right-hand cell is added before the left-hand one of the same row, yet the exports below
    // expect the left one first, so cells must be ordered by position and not by insertion.
    add(0, 1, 138, 40, QStringLiteral("b;1"));
    add(0, 1, 38, 40, QStringLiteral("a \"q\""));
    add(0, 2, 38, 60, QStringLiteral("<tag> & {x}"));
    add(1, 3, 38, 40, QStringLiteral("ünï"));

    // The separator is a semicolon, so b;1 has to be quoted, and a quote inside a field is
    // doubled. The third text needs neither and stays bare. The page break leaves no trace.
    EXPECT_EQ(pages.ToCsv(), "\"a \"\"q\"\"\";\"b;1\"\r\n<tag> & {x}\r\nünï\r\n");
    // Spaces stand in for the gap between the cells, and a form feed marks the start of the second
    // page.
    EXPECT_EQ(pages.ToText(), "a \"q\"        b;1\n<tag> & {x}\n\fünï\n");
    const QString html = pages.ToHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("<td>a &quot;q&quot;</td><td>b;1</td>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<td>&lt;tag&gt; &amp; {x}</td>")));
    const QByteArray rtf = pages.ToRtf(1.3);
    // The second cell is 100 units right of the first: 100 * 15 twips * 1.3.
    EXPECT_TRUE(rtf.contains("\\pard\\li0\\tx1950 a \"q\"\\tab b;1\\par")) << rtf.toStdString();
    // Braces delimit groups in RTF, so literal ones need a backslash.
    EXPECT_TRUE(rtf.contains("<tag> & \\{x\\}"));
    EXPECT_TRUE(rtf.contains("\\page"));
    // Characters outside ASCII are written as their decimal code with a question mark for readers
    // that do not know it: ü is 252 and ï is 239.
    EXPECT_TRUE(rtf.contains("\\u252?n\\u239?"));

    const QString pdf = tidewell::test::ScratchDir() + QStringLiteral("/pages.pdf");
    pages.SaveToFile(pdf, TReportFileFormat::Pdf);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("a \"q\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<tag> & {x}")));
    // pdftotext ends every page with a form feed, the last one too, so two pages give two. The
    // plain text export above puts one only between pages.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2);

    EXPECT_THROW(pages.SaveToFile(QStringLiteral("/nonexistent/dir/x.txt"), TReportFileFormat::Text), EReportError);
    // The format is chosen by the file extension, whatever its case.
    EXPECT_EQ(ReportFileFormatOf(QStringLiteral("a.HTML")), TReportFileFormat::Html);
    EXPECT_EQ(ReportFileFormatOf(QStringLiteral("a.rtf")), TReportFileFormat::Rtf);
}

// A printed grid: a right-aligned number and a left-aligned date in framed cells side by side.
// Neither text's ink may come near the line between them.
TEST(BandReportPaint, AFramedTextKeepsOffItsFrame)
{
    TPreparedReport pages;
    pages.Layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    pages.Pages.resize(1);
    const auto add = [&](double x, const QString &text, Qt::Alignment align) {
        TReportItem i;
        i.Rect = QRectF(x, 10, 60, 20);
        i.Text = text;
        // The cells span 10 to 70 and 70 to 130, so they share the frame line at 70, and the two
        // alignments push both texts towards it.
        i.Align = align | Qt::AlignVCenter;
        i.Frame = true;
        i.Font = QFont(QStringLiteral("DejaVu Sans"));
        i.Font.setPointSizeF(10);
        pages.Pages[0].Items.push_back(i);
    };
    add(10, QStringLiteral("1908"), Qt::AlignRight);
    add(70, QStringLiteral("29 Feb"), Qt::AlignLeft);

    QImage image(200, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block destroys the painter, which ends painting on the image before its pixels
        // are read.
        QPainter painter(&image);
        pages.PaintPage(painter, 0, image.logicalDpiX());
    }
    // Ink columns strictly inside the cells' height, the frame lines left out.
    int inkRightOfNumber = -1, inkLeftOfDate = 1000;
    for (int y = 12; y < 29; ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Skips the three vertical frame lines and anything lighter than grey 200, so that the
            // faint edge of a smoothed glyph does not count as ink.
            if (x == 10 || x == 70 || x == 130 || qGray(image.pixel(x, y)) > 200)
                continue;
            if (x < 70)
                inkRightOfNumber = std::max(inkRightOfNumber, x);
            else if (x < 130)
                inkLeftOfDate = std::min(inkLeftOfDate, x);
        }
    // With no ink found the start values -1 and 1000 remain, and they would pass the distance
    // checks below. These two checks rule that out first.
    ASSERT_GT(inkRightOfNumber, 10) << "the number was not drawn";
    ASSERT_LT(inkLeftOfDate, 130) << "the date was not drawn";
    // At least two clear columns on each side of the line.
    EXPECT_LE(inkRightOfNumber, 70 - 3);
    // Ink may start at column 73, which keeps 71 and 72 clear; on the other side it may end at 67,
    // which keeps 68 and 69 clear.
    EXPECT_GE(inkLeftOfDate, 70 + 3);
}
