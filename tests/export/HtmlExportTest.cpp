// The HTML export: escaping read back by a parser, split pages with their index and navigation,
// the style sheet, cell styles and the colour templates.
#include "export/ZorbexHTML.h"
#include "platform/ini/IniFile.h"
#include "tests/export/MarkupExportFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

// Runs the HTML exporter over small in-memory data sets and checks the files it writes, both as
// raw bytes and as read back by a parser. The fixture binds one data set to one exporter; a test
// sets options, calls Run, then looks up pages through File, which depends on the folder Run last
// stored. DataRows and Classes reduce a parsed page to strings of the form class:text, so
// expectations can name row classes and values together. Options stay on the exporter between
// runs, so later steps of a test build on earlier ones. The template tests need no data and use
// exporters of their own.
class HtmlExport : public ::testing::Test
{
protected:
    HtmlExport() { html.SetDataSet(&set); }

    void Numbered(int Count) { FillNumbered(set, Count); }

    // Exports into a fresh folder; the path of FileName.
    QString Run(const QString &Folder = QStringLiteral("html"), const QString &Name = QStringLiteral("export.htm"))
    {
        // The folder is stored before the export because File builds its paths from it, also for
        // later calls of Execute that write into the same place.
        folder = FreshDir(Folder);
        return ExportInto(html, folder, Name);
    }
    QString File(const QString &Name) const { return folder + QLatin1Char('/') + Name; }
    // The data table of a page: its last table that has cells of the row classes.
    static QStringList DataRows(const QJsonObject &Page)
    {
        const QJsonArray tables = Page[QStringLiteral("tables")].toArray();
        for (qsizetype i = tables.size() - 1; i >= 0; --i) {
            const QStringList rows = TableRows(tables[i].toArray());
            const QString all = rows.join(QString());
            if (all.contains(QStringLiteral("Rows")) || all.contains(QStringLiteral("TrOdd")))
                return rows;
        }
        return {};
    }
    // Takes the class of the first cell as that of the row and leaves the caption row out:
    // "TrOdd:2|TrOdd:r2" gives "TrOdd".
    static QStringList Classes(const QStringList &Rows)
    {
        QStringList classes;
        for (const QString &row : Rows)
            if (!row.startsWith(QStringLiteral("ThRows")))
                classes << row.section(QLatin1Char(':'), 0, 0);
        return classes;
    }

    // Declared before the exporter, which is given its address, so that the set is built first and
    // destroyed last.
    DbMemDataSet set;
    TZorbexHTML html;
    QString folder;
};

} // namespace

TEST_F(HtmlExport, ValuesAndTitleReadBackThroughAParser)
{
    FillMarkupValues(set);
    const QList<MarkupValue> values = MarkupValues();
    html.Formats()->SetNullString(kNullText);
    html.SetTitle(QStringLiteral("a<b&c \"q\""));
    // Captions are given by field name. The label and raw columns have no entry and so show their
    // field names in the caption row.
    TStringList captions({"value=Value <&>"});
    html.SetCaptions(&captions);

    const QString path = Run();
    ExpectLintClean(path, true);
    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(bytes.contains("<HEAD>\r\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"));
    // The parser cannot tell how a blank cell was written, so the bytes are searched for the
    // non-breaking space that fills it.
    EXPECT_TRUE(bytes.contains(">&nbsp;</td>"));

    const QJsonObject page = ReadHtml(path);
    EXPECT_EQ(page[QStringLiteral("title")].toString(), QStringLiteral("a<b&c \"q\""));
    const QStringList rows = DataRows(page);
    // One row more than the values, for the captions. This must stop the test when it fails, as
    // the loop below reads rows[i + 1].
    ASSERT_EQ(rows.size(), values.size() + 1);
    EXPECT_EQ(rows[0], QStringLiteral("ThRows:label|ThRows:Value <&>|ThRows:raw"));
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].label);
        const QStringList cells = rows[i + 1].split(QLatin1Char('|'));
        ASSERT_EQ(cells.size(), 3);
        // Takes all that follows the first colon, so a value with colons of its own is compared
        // whole: "TrOdd:a:b" gives "a:b".
        EXPECT_EQ(cells[1].section(QLatin1Char(':'), 1), values[i].html);
        EXPECT_EQ(cells[2].section(QLatin1Char(':'), 1), kRawText);
    }
}

// Each case gives the records, the records per page and the row classes expected. Five records at
// two per page make three files, the last with one row, and the first row of a page is "TrOdd"
// again whatever the page before ended with.
TEST_F(HtmlExport, SplitPagesNumberFilesAndRestartRowClasses)
{
    struct Case {
        int records, perPage;
        QStringList pages; // the row classes of each page
    };
    const Case cases[] = {
        {5, 2, {"TrOdd TrRows", "TrOdd TrRows", "TrOdd"}},
        {6, 3, {"TrOdd TrRows TrOdd", "TrOdd TrRows TrOdd"}},
        {3, 10, {"TrOdd TrRows TrOdd"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.records * 100 + c.perPage);
        // The cases share one set, so it is closed and its field definitions are dropped before
        // Numbered fills it anew.
        set.Close();
        set.ClearFieldDefs();
        Numbered(c.records);
        html.SetMaxRecords(c.perPage);
        html.Navigation()->OnTop = true;
        const QString base = Run();
        // Without an index everything is in the pages: the base file does not remain.
        EXPECT_FALSE(QFileInfo::exists(base));
        QString shown;
        html.GetShowFileName(shown);
        EXPECT_EQ(shown, File(QStringLiteral("export01.htm")));
        // The number after the last page must not exist. Six records at three per page fill two
        // pages exactly, and an empty export03.htm would be caught here.
        EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("export%1.htm").arg(c.pages.size() + 1, 2, 10, QLatin1Char('0')))));
        // Hidden files are counted as well, so anything left beside the pages fails the test.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), c.pages.size());
        for (int p = 0; p < c.pages.size(); ++p) {
            const QString page = File(QStringLiteral("export%1.htm").arg(p + 1, 2, 10, QLatin1Char('0')));
            ExpectLintClean(page, true);
            const QJsonObject read = ReadHtml(page);
            EXPECT_EQ(Classes(DataRows(read)).join(QLatin1Char(' ')), c.pages[p]);
            // A single page has no navigation bar.
            EXPECT_EQ(read[QStringLiteral("links")].toArray().isEmpty(), c.pages.size() == 1);
        }
    }
}

// Seven records at three per page give pages of 3, 3 and 1 rows. With an index the base file stays
// and links to the three pages, and the external style sheet takes its name from the export file.
TEST_F(HtmlExport, NavigationWrapsAroundAndEveryLinkFindsItsFile)
{
    // A folder name with a blank and a "#", which links must escape.
    Numbered(7);
    html.SetMaxRecords(3);
    html.SetGenerateIndex(true);
    html.SetUsingCSS(usExternal);
    html.Navigation()->IndexLinkTemplate = QStringLiteral("Part ");
    const QString index = Run(QStringLiteral("html pages #1"));
    ExpectLintClean(index, true);
    const QString css = File(QStringLiteral("export01.css"));
    EXPECT_EQ(html.CSSFileName(), css);
    ASSERT_TRUE(QFileInfo::exists(css));

    const QJsonObject indexPage = ReadHtml(index);
    EXPECT_EQ(indexPage[QStringLiteral("stylesheets")].toArray(), QJsonArray({"export01.css"}));
    QStringList indexLinks;
    for (const QJsonValue &l : indexPage[QStringLiteral("links")].toArray())
        indexLinks << l.toString();
    EXPECT_EQ(indexLinks, QStringList({"export01.htm", "export02.htm", "export03.htm"}));
    EXPECT_TRUE(ReadAll(index).contains(">Part 02</a>"));

    // One list per page, in the order of the bar. On page 1 Prior wraps to export03.htm, and on
    // page 3 Next wraps to export01.htm; First and Last stay links even on the page they point to.
    const QStringList expected[] = {
        // Index, First, Prior, pages other than this one, Next, Last.
        {"export.htm", "export01.htm", "export03.htm", "export02.htm", "export03.htm", "export02.htm", "export03.htm"},
        {"export.htm", "export01.htm", "export01.htm", "export01.htm", "export03.htm", "export03.htm", "export03.htm"},
        {"export.htm", "export01.htm", "export02.htm", "export01.htm", "export02.htm", "export01.htm", "export03.htm"},
    };
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const QString page = File(QStringLiteral("export0%1.htm").arg(p));
        ExpectLintClean(page, true);
        const QJsonObject read = ReadHtml(page);
        EXPECT_EQ(read[QStringLiteral("stylesheets")].toArray(), QJsonArray({"export01.css"}));
        QStringList links;
        for (const QJsonValue &l : read[QStringLiteral("links")].toArray()) {
            links << l.toString();
            // The link is percent-decoded before it is looked up, since the name on disk has no
            // escapes.
            EXPECT_TRUE(QFileInfo::exists(File(QUrl::fromPercentEncoding(l.toString().toUtf8())))) << l.toString().toStdString();
        }
        // The same bar on top and at the bottom.
        EXPECT_EQ(links, expected[p - 1] + expected[p - 1]);
        EXPECT_EQ(Classes(DataRows(read)).size(), p == 3 ? 1 : 3);
        const QByteArray bytes = ReadAll(page);
        // The page's own number stands in the bar as bold text and not as a link, which is why the
        // lists above hold only the two other pages.
        EXPECT_TRUE(bytes.contains(QStringLiteral("    <td><b>0%1</b></td>").arg(p).toUtf8()));
        EXPECT_TRUE(bytes.contains("<BODY>\r\n<Table Border=\"0\""));
        EXPECT_TRUE(bytes.contains("</Table>\r\n</BODY>\r\n</HTML>\r\n"));
    }

    // A style sheet named apart, with a blank and a "#" in its path, is linked relatively and escaped.
    QDir(folder).mkpath(QStringLiteral("css dir"));
    // The relative name is resolved against the folder of the pages, where the directory was just
    // made. In the link the blank becomes %20 and the "#" becomes %23, while the slash stays a
    // separator.
    html.SetCSSFileName(QStringLiteral("css dir/a #1.css"));
    html.Execute();
    EXPECT_TRUE(QFileInfo::exists(File(QStringLiteral("css dir/a #1.css"))));
    EXPECT_EQ(ReadHtml(File(QStringLiteral("export02.htm")))[QStringLiteral("stylesheets")].toArray(),
              QJsonArray({"css%20dir/a%20%231.css"}));
    // Back to the full path of the first style sheet, because the overwrite checks below write and
    // read that file.
    html.SetCSSFileName(css);

    // A style sheet that is there is kept when it may not be overwritten.
    WriteFile(css, "/* mine */");
    html.SetOverwriteCSSFile(false);
    html.Execute();
    EXPECT_EQ(ReadAll(css), QByteArray("/* mine */"));
    html.SetOverwriteCSSFile(true);
    html.Execute();
    EXPECT_TRUE(ReadAll(css).startsWith("  BODY { background: #333399; color: #ffffff;"));
}

TEST_F(HtmlExport, AnEmptySourceOrRefusedRowsStillGiveAWholePage)
{
    Numbered(0);
    // Zero means no splitting, so the page is the base file itself. With two per page even an
    // empty source gives export01.htm, holding only the captions.
    for (int perPage : {0, 2}) {
        SCOPED_TRACE(perPage);
        html.SetMaxRecords(perPage);
        const QString base = Run();
        const QString page = perPage ? File(QStringLiteral("export01.htm")) : base;
        ExpectLintClean(page, true);
        const QByteArray bytes = ReadAll(page);
        EXPECT_TRUE(bytes.startsWith("<HTML>\r\n<HEAD>\r\n"));
        EXPECT_TRUE(bytes.endsWith("</BODY>\r\n</HTML>\r\n"));
        EXPECT_EQ(DataRows(ReadHtml(page)), QStringList({"ThRows:id|ThRows:name"}));
    }

    // The first record refused: the page still starts with its head, and classes, pages and
    // default backgrounds count the rows written.
    set.Close();
    set.ClearFieldDefs();
    Numbered(4);
    html.SetMaxRecords(2);
    // Refuses the record with id 1. Of the four, 2 and 3 fill the first page and 4 opens the
    // second, so a count that included the refused row would shift both the page break and the
    // classes.
    html.OnBeforeExportRow = [](QObject *, TZorbexRow &Row, bool &Accept) { Accept = Row.Cells(0)->Value != QStringLiteral("1"); };
    QStringList backgrounds;
    // Notes the default background once per row, from the first column. Three entries are expected
    // for four records: the refused row is never asked for its cell parameters.
    html.OnGetCellParams = [&](QObject *, int, int Col, const QString &, TZorbexColAlign &, TFont &, TColor &Back) {
        if (Col == 0)
            backgrounds << TZorbexHTML::ColorText(Back);
    };
    Run();
    ExpectLintClean(File(QStringLiteral("export01.htm")), true);
    ExpectLintClean(File(QStringLiteral("export02.htm")), true);
    EXPECT_EQ(DataRows(ReadHtml(File(QStringLiteral("export01.htm")))),
              QStringList({"ThRows:id|ThRows:name", "TrOdd:2|TrOdd:r2", "TrRows:3|TrRows:r3"}));
    EXPECT_EQ(DataRows(ReadHtml(File(QStringLiteral("export02.htm")))),
              QStringList({"ThRows:id|ThRows:name", "TrOdd:4|TrOdd:r4"}));
    EXPECT_EQ(backgrounds, QStringList({"#006bce", "#007aec", "#006bce"}));
}

// The handler leaves the first record alone and changes the second. What equals the row's default
// must add nothing to the cell; only real differences may appear in its style attribute.
TEST_F(HtmlExport, CellEventsAddOnlyTheStylesThatDiffer)
{
    Numbered(2);
    html.OnGetCellParams = [](QObject *, int RecNo, int Col, const QString &, TZorbexColAlign &Align, TFont &Font,
                              TColor &Back) {
        // RecNo counts from 0, so 1 is the second record, whose row has the class TrRows.
        if (RecNo != 1)
            return;
        if (Col == 0) {
            // Colours hold blue in the high byte and red in the low one: 0xEC7A00 is #007aec in
            // HTML, and 0xCE6B00 below is #006bce.
            Back = 0xEC7A00; // the second record's own default: no style
            Align = caCenter;
        } else {
            Back = 0xCE6B00; // the odd rows' colour on an even row
            Font.Style.include(fsBold);
            Font.Size = 12;
            Font.Name = QStringLiteral("arial"); // the same name in another case
        }
    };
    const QString path = Run();
    const QString text = QString::fromUtf8(ReadAll(path));
    EXPECT_TRUE(text.contains(QStringLiteral("    <td class=\"TrOdd\" align=Right>1</td>\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("    <td class=\"TrRows\" align=Center>2</td>\r\n")));
    // The style holds background, size and weight but no font-family, as font names are compared
    // without regard to case. The alignment has its own attribute and is written even when
    // unchanged.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "    <td class=\"TrRows\" align=Left style=\"background-color: #006bce; font-size: 12pt; font-weight: bold\">r2</td>")));
    ExpectLintClean(path, true);
}

TEST_F(HtmlExport, StyleSheetFollowsFontDefaultsBorderAndPictures)
{
    // Reads the style sheet anew on each call, so it reflects the options in force at that moment.
    const auto fontLines = [this] {
        QStringList lines;
        for (const QString &l : html.StyleSheet())
            if (l.contains(QStringLiteral("font-family")) || l.contains(QStringLiteral("font-size")))
                lines << l;
        return lines;
    };
    Numbered(1);
    struct Case {
        TDefaultOptions options;
        int family, size; // lines in BODY and the three classes
    };
    // An option in the set leaves that font property out of the style sheet. None set gives four
    // lines of each kind, both set give none, and doFontSize alone keeps the four family lines.
    for (const Case &c : {Case{{}, 4, 4}, Case{{doFontName, doFontSize}, 0, 0}, Case{{doFontSize}, 4, 0}}) {
        html.HTMLOptions()->DefaultOptions = c.options;
        ExpectLintClean(Run(), true);
        const QStringList lines = fontLines();
        EXPECT_EQ(lines.filter(QStringLiteral("font-family: Arial;")).size(), c.family);
        EXPECT_EQ(lines.filter(QStringLiteral("font-size: 8pt;")).size(), c.size);
    }
    // Relies on the last case above, which still leaves the font family in the sheet.
    EXPECT_EQ(html.StyleSheet().mid(0, 2), QStringList({"  BODY { background: #333399; color: #ffffff;",
                                                        "         font-family: Arial;"}));

    // A border colour wraps the table; a table picture that exists replaces the row backgrounds
    // and is linked relative to the page; a page picture goes into the style sheet.
    html.TableOptions()->BorderColor = clRed;
    html.HTMLOptions()->BackgroundFileName = QStringLiteral("back ground.png");
    html.TableOptions()->BackgroundFileName = QStringLiteral("pics/table.png");
    // The folder is prepared by hand instead of through Run, which would start a fresh one and
    // lose the picture. The picture has to be there before the export, while the page picture is
    // linked without being created.
    folder = FreshDir(QStringLiteral("html"));
    QDir(folder).mkpath(QStringLiteral("pics"));
    WriteFile(File(QStringLiteral("pics/table.png")), "png");
    const QString path = ExportInto(html, folder, QStringLiteral("export.htm"));
    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(bytes.contains("<Table cellspacing=0 cellpadding=0 class=\"TrBC\">\r\n<tr><td>\r\n"
                               "<Table Border=\"1\" Cellpadding=\"4\" Cellspacing=\"1\" Background=\"pics/table.png\">"));
    EXPECT_TRUE(bytes.contains("</Table>\r\n</Table>\r\n<br>\r\n</BODY>"));
    EXPECT_TRUE(html.StyleSheet().contains(QStringLiteral("  .TrBC { background-color: #ff0000 }")));
    // On a string list, contains compares whole lines, so this text must be an entry by itself.
    // The check below joins the lines first in order to search for a part of one.
    EXPECT_TRUE(html.StyleSheet().contains(QStringLiteral("background-image: url(back%20ground.png)")));
    EXPECT_FALSE(html.StyleSheet().join(QString()).contains(QStringLiteral("background-color: #006bce")));
    ExpectLintClean(path, true);
}

// A template sets the colours it defines and leaves the border colour and font size alone. Custom
// has no record, so choosing it has nothing to fill in.
TEST(HtmlTemplates, TemplatesFillTheOptionsAndKeepTheRest)
{
    TZorbexHTML html;
    EXPECT_EQ(html.HTMLTemplate(), htClassic);
    EXPECT_EQ(TZorbexHTML::ColorText(html.HTMLOptions()->BackgroundColor), QStringLiteral("#333399"));
    EXPECT_EQ(TZorbexHTML::ColorText(html.TableOptions()->HeadersRowBgColor), QStringLiteral("#ff0000"));
    EXPECT_EQ(HTMLTemplateNames().join(QLatin1Char(',')),
              QStringLiteral("Custom,Black&White,Classic,ColorFul,Gray,MS_Money,Murky,Olive,Plain,Simple"));
    EXPECT_EQ(HTMLTemplateRecord(htCustom), nullptr);

    html.TableOptions()->BorderColor = clRed;
    html.HTMLOptions()->TextFont()->Size = 11;
    html.SetHTMLTemplate(htGray);
    EXPECT_EQ(html.TableOptions()->BorderColor, clRed);
    EXPECT_EQ(html.HTMLOptions()->TextFont()->Size, 11);
    EXPECT_EQ(TZorbexHTML::ColorText(html.TableOptions()->HeadersRowBgColor), QStringLiteral("#808080"));
    html.SetHTMLTemplate(htCustom);
    EXPECT_EQ(TZorbexHTML::ColorText(html.TableOptions()->OddRowBgColor), QStringLiteral("#eeeeee"));
    // Choosing the current template again does not undo changes.
    html.SetHTMLTemplate(htSimple);
    html.HTMLOptions()->LinkColor = clGreen;
    // Assigning the template already in force has no effect, so the link colour set by hand
    // survives. The text colour below shows that the first assignment did fill the options.
    html.SetHTMLTemplate(htSimple);
    EXPECT_EQ(html.HTMLOptions()->LinkColor, clGreen);
    EXPECT_EQ(TZorbexHTML::ColorText(html.HTMLOptions()->TextFont()->Color), QStringLiteral("#004080"));

    // Desktop colours are written as they look.
    const QColor face = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
    EXPECT_EQ(TZorbexHTML::ColorText(clBtnFace), face.name());
}

TEST(HtmlTemplates, TemplateFilesSaveAndLoadTheirKeys)
{
    const QString folder = FreshDir(QStringLiteral("htf"));
    TZorbexHTML html;
    const QString saved = folder + QStringLiteral("/classic.htf");
    html.SaveTemplate(saved);
    const TMemIniFile ini(saved);
    // Colours are saved as decimal numbers with blue in the high byte: 10040115 is 0x993333, which
    // is #333399 in HTML.
    EXPECT_EQ(ini.ReadString(QStringLiteral("HTML options"), QStringLiteral("Background-color"), QString()),
              QStringLiteral("10040115"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("HTML options"), QStringLiteral("Font-family"), QString()), QStringLiteral("Arial"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Table options"), QStringLiteral("Even_row-bgcolor"), QString()),
              QString::number(0xEC7A00));

    // One key changes one option.
    const QString one = folder + QStringLiteral("/one.htf");
    WriteFile(one, "[HTML options]\r\nBackground-color=255\r\n");
    TZorbexHTML loaded;
    // Set before loading, to show that a key absent from the file leaves its option as it was. The
    // file's 255 is 0x0000FF, red in the low byte, hence #ff0000.
    loaded.TableOptions()->BorderColor = clNavy;
    loaded.LoadTemplate(one);
    EXPECT_EQ(TZorbexHTML::ColorText(loaded.HTMLOptions()->BackgroundColor), QStringLiteral("#ff0000"));
    EXPECT_EQ(loaded.TableOptions()->BorderColor, clNavy);
    EXPECT_EQ(TZorbexHTML::ColorText(loaded.HTMLOptions()->LinkColor), QStringLiteral("#69ef7d"));
    // Loading a file changes options but not the template name, even though the background is no
    // longer the classic one.
    EXPECT_EQ(loaded.HTMLTemplate(), htClassic);

    // Every key back: a murky set saved and loaded over the classic one.
    TZorbexHTML murky;
    murky.SetHTMLTemplate(htMurky);
    murky.TableOptions()->BorderColor = clMaroon;
    murky.HTMLOptions()->TextFont()->Name = QStringLiteral("Serif");
    // Writes over the classic file saved earlier. The exporter that loads it still carries the
    // options from before, so a key not saved or not read shows up as a difference wherever the
    // two sets disagree.
    murky.SaveTemplate(saved);
    loaded.LoadTemplate(saved);
    EXPECT_EQ(loaded.HTMLOptions()->TextFontRef(), murky.HTMLOptions()->TextFontRef());
    EXPECT_EQ(loaded.HTMLOptions()->BackgroundColor, murky.HTMLOptions()->BackgroundColor);
    EXPECT_EQ(loaded.HTMLOptions()->ALinkColor, murky.HTMLOptions()->ALinkColor);
    EXPECT_EQ(loaded.TableOptions()->OddRowBgColor, murky.TableOptions()->OddRowBgColor);
    EXPECT_EQ(loaded.TableOptions()->TableFontColor, murky.TableOptions()->TableFontColor);
    EXPECT_EQ(loaded.TableOptions()->BorderColor, clMaroon);
}
