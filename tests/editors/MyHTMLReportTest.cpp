/*
 * Generates an HTML report of a real database into a scratch folder and checks the files as a
 * reader or browser would meet them. The helpers turn a page into plain text, table rows or a list
 * of links. The MyReport fixture registers the test database, runs the report and records its
 * callbacks in started, sections and objects, which the tests compare with the pages and the
 * server's own catalogue. Much of the data is awkward by design: markup, quotes, slashes and
 * Cyrillic in names and comments, which must neither break a page nor lead out of the folder.
 */
#include "editors/reports/MyHTMLReport.h"
#include "tests/editors/HTMLReportFixtures.h"
#include "tests/model/MySQLFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <gtest/gtest.h>

using htmlreport::ReadText;
using htmlreport::Scratch;

namespace {

// The text a reader sees: tags dropped, character references read.
QString PageText(const QString &html)
{
    // Tags go first, while escaped text is still escaped. Done later, a comment such as &lt;b&gt;
    // would already be <b> and be removed as a tag.
    QString text = QString(html).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    static const QRegularExpression numeric(QStringLiteral("&#(\\d+);"));
    QString out;
    // Marks the end of the part already copied. For "a&#1046;b" the loop adds "a" and then the
    // letter for 1046, and the tail "b" is added after it.
    qsizetype at = 0;
    for (auto it = numeric.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        const char32_t code = m.captured(1).toUInt();
        out += QString::fromUcs4(&code, 1);
        at = m.capturedEnd();
    }
    out += text.mid(at);
    // &amp; has to come last: "&amp;lt;" stands for the text "&lt;", and replacing &amp; earlier
    // would turn it into "<".
    return out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// The cells of each table row of a page, as text.
QList<QStringList> Rows(const QString &html)
{
    QList<QStringList> rows;
    static const QRegularExpression row(QStringLiteral("<TR>(.*?)</TR>"), QRegularExpression::DotMatchesEverythingOption);
    // A tick is an image, which PageText would drop with the other tags, so it is turned into
    // "[x]" beforehand.
    static const QRegularExpression checked(QStringLiteral("<IMG SRC=\"../Images/Yes.bmp\"[^>]*>"));
    static const QRegularExpression cell(QStringLiteral("<TD[^>]*>(.*?)</TD>"), QRegularExpression::DotMatchesEverythingOption);
    // A row without TD cells gives an empty list, so callers pick the rows they want by cell count
    // or content. A cell holding only &nbsp; becomes an empty string, because PageText makes it a
    // space and trimmed() removes that.
    for (auto r = row.globalMatch(html); r.hasNext();) {
        QStringList cells;
        for (auto c = cell.globalMatch(r.next().captured(1)); c.hasNext();)
            cells << PageText(c.next().captured(1).replace(checked, QStringLiteral("[x]"))).trimmed();
        rows << cells;
    }
    return rows;
}

// Collects link and image targets together in page order. Empty ones are kept, since the tests
// address the navigation links by position and a skipped entry would shift the rest.
QStringList Hrefs(const QString &html)
{
    QStringList out;
    static const QRegularExpression href(QStringLiteral("(?:HREF|SRC)=\"([^\"]*)\""));
    for (auto it = href.globalMatch(html); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

class MyReport : public ::testing::Test
{
protected:
    MyReport()
    {
        // Counts the fixtures built in this process, so each test writes to its own folder:
        // report1, report2 and so on.
        static int run = 0;
        dir = Scratch(QStringLiteral("report%1").arg(++run));
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("shop"));
        ConfigureRegistration(database, db.name());
    }
    // Connecting waits until here because ASSERT_ macros can't be used in a constructor.
    void SetUp() override { ASSERT_TRUE(database->Connect()); }

    void AddFunction()
    {
        // Such functions belong to the whole server and not to one database, so the name is
        // derived from the test database's name to keep it apart from others. The "<1>" in the
        // library name must come out escaped on the page.
        function = db.name() + QStringLiteral("_udf");
        standIn.emplace(db, function, 1, QStringLiteral("calc<1>.so"), QStringLiteral("aggregate"));
    }

    // kinds is a bit mask with one bit per object kind; by default tables and functions are
    // reported. The result is the head line shown in the banner.
    QString Run(quint32 kinds = (1u << hokTables) | (1u << hokFunctions))
    {
        TmyHTMLReport report(database);
        report.OutputDir = dir;
        report.PageCharset = QStringLiteral("utf-8");
        report.ReportedKinds = kinds;
        report.OnStart = [this](THTMLReport *, int total) { started = total; };
        // An entry is the section's name and its object count, such as "Tables 9".
        report.OnSection = [this](THTMLReport *, int count, const QString &name) { sections << QStringLiteral("%1 %2").arg(name).arg(count); };
        // Keeps the names in the order they are reported, which the navigation check uses as the
        // expected page order.
        report.OnObject = [this](THTMLReport *, const QString &name) { objects << name; };
        report.Generate();
        return report.GetRunningHead();
    }
    QString File(const QString &name) const { return dir + QLatin1Char('/') + name; }
    QString Page(const QString &folder, const QString &name) const
    {
        return ReadText(File(folder + QLatin1Char('/') + TmyHTMLReport::PageFileName(name)));
    }

    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
    QString dir;
    QString function;
    // Made with db and declared after it, so it is destroyed before db.
    std::optional<tidewell::test::StandInFunction> standIn;
    int started = -1;
    QStringList sections;
    QStringList objects;
};

} // namespace

TEST(MyHTMLReportNames, PageFilesStayInTheirFolderAndHrefsAreEncoded)
{
    // The file name escapes characters that could leave the folder, and the href encodes that name
    // once more. For "../x" the file is "%2E.%2Fx.html"; its "%" becomes "%25" in the link, so a
    // browser that decodes once arrives at the real file name.
    const struct {
        QString name, file, href;
    } cases[] = {
        {QStringLiteral("orders"), QStringLiteral("orders.html"), QStringLiteral("orders.html")},
        {QStringLiteral("../x"), QStringLiteral("%2E.%2Fx.html"), QStringLiteral("%252E.%252Fx.html")},
        {QStringLiteral("a/b\\c%d"), QStringLiteral("a%2Fb%5Cc%25d.html"), QStringLiteral("a%252Fb%255Cc%2525d.html")},
        {QStringLiteral("t\x01" "x"), QStringLiteral("t%01x.html"), QStringLiteral("t%2501x.html")},
        {QStringLiteral("a b<\">"), QStringLiteral("a b<\">.html"), QStringLiteral("a%20b%3C%22%3E.html")},
        {QStringLiteral("Жук"), QStringLiteral("Жук.html"), QStringLiteral("%D0%96%D1%83%D0%BA.html")},
        {QStringLiteral("index"), QStringLiteral("%69ndex.html"), QStringLiteral("%2569ndex.html")},
        {QStringLiteral("Index"), QStringLiteral("%49ndex.html"), QStringLiteral("%2549ndex.html")},
        {QStringLiteral("Indexes"), QStringLiteral("Indexes.html"), QStringLiteral("Indexes.html")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TmyHTMLReport::PageFileName(c.name), c.file);
        EXPECT_EQ(TmyHTMLReport::PageHref(c.name), c.href);
    }
    // The line feed becomes <br> while the carriage return stays, and the markup and quotes are
    // escaped.
    EXPECT_EQ(TmyHTMLReport::FormatDescription(QStringLiteral("a <b>\r\nc & 'd'\n")),
              QStringLiteral("a &lt;b&gt;\r<br>c &amp; &#39;d&#39;<br>"));
}

TEST_F(MyReport, EveryObjectOfTheSchemaIsReportedSafelyOnWellFormedPages)
{
    // Holds a tag, an ampersand, each kind of quote, Cyrillic and a script element; it is used as
    // a table comment and must come back unchanged as text.
    const QString hostile = QStringLiteral("x <b>bold</b> & \"q\" 'a' `t` Жук <script>alert(1)</script>");
    // The apostrophes of the comment are doubled in a copy for the SQL literal, so hostile itself
    // stays fit for comparing with the page.
    db.exec(QStringLiteral("CREATE TABLE `Parent <&>` (a INT NOT NULL, `b\"` VARCHAR(10) NOT NULL DEFAULT '<&>', "
                           "PRIMARY KEY (a, `b\"`)) ENGINE=InnoDB COMMENT='%1'")
                .arg(QString(hostile).replace(QLatin1Char('\''), QStringLiteral("''"))));
    db.exec(QStringLiteral("CREATE TABLE single (id INT PRIMARY KEY, `it's` INT) ENGINE=InnoDB"));
    // Has one plain foreign key and one over two columns, with different rules, so that mixed up
    // rule columns or a lost second column would show.
    db.exec(QStringLiteral("CREATE TABLE `child``s Жук` (id INT AUTO_INCREMENT PRIMARY KEY, s INT, pa INT, pb VARCHAR(10), "
                           "kind ENUM('a''x','<b>') NOT NULL, FULLTEXT KEY ft (pb), "
                           "FOREIGN KEY (s) REFERENCES single (id) ON DELETE CASCADE, "
                           "CONSTRAINT pair FOREIGN KEY (pa, pb) REFERENCES `Parent <&>` (a, `b\"`) ON UPDATE SET NULL) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE plain (n INT UNSIGNED ZEROFILL, KEY n (n)) ENGINE=MyISAM COMMENT='line one\nline two'"));
    db.exec(QStringLiteral("CREATE TABLE aria (n INT) ENGINE=Aria"));
    db.exec(QStringLiteral("CREATE TABLE heap (n INT) ENGINE=MEMORY"));
    db.exec(QStringLiteral("CREATE TABLE `../x` (n INT) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE `a/b` (n INT) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE `Index` (n INT) ENGINE=InnoDB"));
    AddFunction();

    const QString head = Run();
    const QStringList tables = db.column(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() ORDER BY table_name"));
    ASSERT_EQ(tables.size(), 9);
    // Nine tables and the function make ten; it is a lower bound because the server may have other
    // functions, which are reported too.
    EXPECT_GE(started, 10);
    EXPECT_EQ(sections.first(), QStringLiteral("Tables 9"));
    EXPECT_TRUE(objects.contains(function));
    EXPECT_TRUE(head.endsWith(QLatin1Char('/') + db.name() + QStringLiteral(" - shop")));

    // Nothing outside the report's folder; every page well formed; every link leads to a file inside it.
    EXPECT_FALSE(QFileInfo::exists(Scratch(QStringLiteral("x.html"))));
    // The closing slash matters to the startsWith check below: without it a folder named report10
    // would pass as being inside report1. The path is canonical because the link targets it is
    // compared with are.
    const QString root = QDir(dir).canonicalPath() + QLatin1Char('/');
    int pages = 0;
    for (QDirIterator it(dir, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        ++pages;
        QProcess lint;
        // Needs the xmllint program on the machine. A page passes with exit code 0 and no message
        // on either output.
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), file});
        ASSERT_TRUE(lint.waitForFinished(30000));
        EXPECT_EQ(lint.exitCode(), 0) << file.toStdString();
        EXPECT_EQ(lint.readAllStandardError() + lint.readAllStandardOutput(), QByteArray()) << file.toStdString();

        const QString html = ReadText(file);
        // Characters beyond ASCII must be written as numeric references, so that a page reads the
        // same under any charset that agrees with ASCII.
        for (const QChar c : html)
            ASSERT_LT(c.unicode(), 0x80) << file.toStdString();
        EXPECT_FALSE(html.contains(QStringLiteral("<b>bold"))) << file.toStdString();
        EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive)) << file.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<META content=\"text/html; charset=utf-8\" http-equiv=Content-Type>")));
        for (const QString &href : Hrefs(html)) {
            if (href.isEmpty())
                continue;
            // Follows a link as a browser would: decoded once and taken from the page's own
            // folder. canonicalFilePath is empty for a file that doesn't exist, so dead links fail
            // here as well as those leading outside.
            const QString target = QFileInfo(QFileInfo(file).absolutePath() + QLatin1Char('/') + QUrl::fromPercentEncoding(href.toLatin1())).canonicalFilePath();
            EXPECT_TRUE(!target.isEmpty() && target.startsWith(root)) << file.toStdString() << " -> " << href.toStdString();
        }
    }
    // The main page, the table list, nine table pages, the function list and a page for each
    // function the server knows.
    EXPECT_EQ(pages, 1 + 1 + 9 + 1 + database->GetUDFs(false)->Count());

    // Every table, column, index and foreign key of the server's catalogue on its page.
    for (const QString &table : tables) {
        SCOPED_TRACE(table.toStdString());
        const QString text = PageText(Page(QStringLiteral("Tables"), table));
        ASSERT_FALSE(text.isEmpty());
        const QString where = QStringLiteral(" WHERE table_schema = DATABASE() AND table_name = '%1'")
                                  .arg(QString(table).replace(QLatin1Char('\''), QStringLiteral("''")));
        // The names come from the server's catalogue and not from the statements above, so indexes
        // the server adds for foreign keys are looked for too.
        QStringList expected{table};
        expected << db.column(QStringLiteral("SELECT column_name FROM information_schema.columns") + where);
        expected << db.column(QStringLiteral("SELECT DISTINCT index_name FROM information_schema.statistics") + where);
        expected << db.column(QStringLiteral("SELECT referenced_table_name FROM information_schema.key_column_usage") + where
                              + QStringLiteral(" AND referenced_table_name IS NOT NULL"));
        expected << db.column(QStringLiteral("SELECT referenced_column_name FROM information_schema.key_column_usage") + where
                              + QStringLiteral(" AND referenced_table_name IS NOT NULL"));
        for (const QString &name : expected)
            EXPECT_TRUE(text.contains(name)) << name.toStdString();
    }

    // The list: engines as the server names them, comments escaped with their line breaks.
    const QString index = ReadText(File(QStringLiteral("Tables/Index.html")));
    QHash<QString, QStringList> rows;
    for (const QStringList &row : Rows(index))
        if (row.size() == 8)
            rows.insert(row[0], row);
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[QStringLiteral("aria")][1], QStringLiteral("Aria"));
    EXPECT_EQ(rows[QStringLiteral("heap")][1], QStringLiteral("MEMORY"));
    EXPECT_EQ(rows[QStringLiteral("plain")][1], QStringLiteral("MyISAM"));
    // The columns are id, s, pa, pb and kind.
    EXPECT_EQ(rows[QStringLiteral("child`s Жук")][2], QStringLiteral("5"));
    // Compared as a whole after reading the references back, so escaping too little or twice would
    // both fail.
    EXPECT_EQ(rows[QStringLiteral("Parent <&>")][7], hostile);
    EXPECT_FALSE(rows[QStringLiteral("single")][4].isEmpty());
    EXPECT_TRUE(rows[QStringLiteral("single")][6].isEmpty()) << "a check time the server does not have";
    EXPECT_TRUE(index.contains(QStringLiteral("line one<br>line two")));
    EXPECT_TRUE(Page(QStringLiteral("Tables"), QStringLiteral("plain")).contains(QStringLiteral("line one<br>line two")));
    EXPECT_TRUE(index.contains(QStringLiteral("<A HREF=\"%252E.%252Fx.html\">../x</A>")));

    // Navigation: the list in order, its ends leading back to the section index.
    const QStringList order = objects.mid(0, 9);
    for (int i = 0; i < order.size(); ++i) {
        const QString page = Page(QStringLiteral("Tables"), order[i]);
        const QStringList links = Hrefs(page);
        ASSERT_GE(links.size(), 4);
        // Positions 1, 3 and 5 are the previous, up and next links. The first table's previous and
        // the last table's next both lead to the section's index page.
        EXPECT_EQ(links[1], i == 0 ? QStringLiteral("Index.html") : TmyHTMLReport::PageHref(order[i - 1]));
        EXPECT_EQ(links[3], QStringLiteral("../Index.html"));
        EXPECT_EQ(links[5], i == order.size() - 1 ? QStringLiteral("Index.html") : TmyHTMLReport::PageHref(order[i + 1]));
    }
    EXPECT_EQ(Hrefs(index)[5], TmyHTMLReport::PageHref(order.first()));

    // A table page's sections.
    const QString child = Page(QStringLiteral("Tables"), QStringLiteral("child`s Жук"));
    // Checked in the raw page, so the Cyrillic letters appear as their numeric references.
    EXPECT_TRUE(child.contains(QStringLiteral("There is no description for table child`s &#1046;&#1091;&#1082;")));
    const QList<QStringList> childRows = Rows(child);
    // The last two cells are the update rule and the delete rule. The key on s was given only ON
    // DELETE CASCADE, so it reads Restrict, Cascade; pair was given only ON UPDATE SET NULL and
    // reads Set Null, Restrict.
    EXPECT_TRUE(childRows.contains(QStringList{"`s`", db.name(), "single", "`id`", "Restrict", "Cascade"}));
    EXPECT_TRUE(childRows.contains(QStringList{"`pa`, `pb`", db.name(), "Parent <&>", "`a`, `b\"`", "Set Null", "Restrict"}));
    EXPECT_TRUE(childRows.contains(QStringList{"ft", "pb", "", "Not Sorted", "[x]"}));
    EXPECT_TRUE(child.contains(QStringLiteral("<span style=\"font-weight: bold;\">CREATE</span> <span style=\"font-weight: bold;\">TABLE</span>")));
    const QString parent = Page(QStringLiteral("Tables"), QStringLiteral("Parent <&>"));
    EXPECT_TRUE(parent.contains(QStringLiteral("There are no foreign keys for table Parent &lt;&amp;&gt;")));
    // The text stops before 'a' because the server's definition doubles the apostrophes from there
    // on.
    EXPECT_TRUE(PageText(parent).contains(QStringLiteral("COMMENT='x <b>bold</b> & \"q\" ")));
    const QString plain = Page(QStringLiteral("Tables"), QStringLiteral("plain"));
    // The MyISAM and MEMORY tables have no foreign key section at all, while the InnoDB table
    // single has one without declaring a key of its own.
    EXPECT_FALSE(plain.contains(QStringLiteral("Foreign Keys")));
    EXPECT_TRUE(Page(QStringLiteral("Tables"), QStringLiteral("aria")).contains(QStringLiteral("There are no indices for table aria")));
    EXPECT_FALSE(Page(QStringLiteral("Tables"), QStringLiteral("heap")).contains(QStringLiteral("Foreign Keys")));
    EXPECT_TRUE(Page(QStringLiteral("Tables"), QStringLiteral("single")).contains(QStringLiteral("Foreign Keys")));

    // The function: its row and its definition.
    const QList<QStringList> functionRows = Rows(ReadText(File(QStringLiteral("Functions/Index.html"))));
    EXPECT_TRUE(functionRows.contains(QStringList{function, "calc<1>.so", "REAL", "[x]"}));
    EXPECT_TRUE(PageText(Page(QStringLiteral("Functions"), function)).contains(QStringLiteral("CREATE AGGREGATE FUNCTION")));

    // Every id and class the pages use has its rule in the style sheet, except the banner's cells.
    const QString sheet = QString::fromLatin1(THTMLReport::StyleSheetText());
    static const QRegularExpression attribute(QStringLiteral("(ID|CLASS)=\"([^\"]+)\""));
    QSet<QString> used;
    for (auto it = attribute.globalMatch(child + index); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Turns an attribute into the selector to look for: ID="x" becomes "#x", CLASS="x" becomes
        // ".x".
        used << (m.captured(1) == QLatin1String("ID") ? QStringLiteral("#") : QStringLiteral(".")) + m.captured(2);
    }
    used -= QSet<QString>{QStringLiteral("#hdr"), QStringLiteral(".runninghead")};
    for (const QString &selector : used)
        EXPECT_TRUE(sheet.contains(selector)) << selector.toStdString();
}

TEST_F(MyReport, CyrillicCommentsTheServersDefinitionAndTheOptionsReadBackExactly)
{
    const QString comment = QStringLiteral("Товары на складе — «Жук» и ёлки");
    db.exec(QStringLiteral("CREATE TABLE goods (id INT(11) NOT NULL AUTO_INCREMENT, name VARCHAR(40) DEFAULT 'x', "
                           "PRIMARY KEY (id)) ENGINE=InnoDB COMMENT='%1'")
                .arg(comment));
    db.exec(QStringLiteral("CREATE TABLE notes (n INT) ENGINE=MyISAM"));
    // Tables alone, so no function of the server takes part.
    const QString head = Run(1u << hokTables);

    const QString goods = Page(QStringLiteral("Tables"), QStringLiteral("goods"));
    EXPECT_TRUE(goods.contains(QStringLiteral("<META content=\"text/html; charset=utf-8\" http-equiv=Content-Type>")));
    EXPECT_TRUE(PageText(goods).contains(comment)) << PageText(goods).toStdString();
    EXPECT_TRUE(PageText(ReadText(File(QStringLiteral("Tables/Index.html")))).contains(comment));

    // The banner names the server and database without quotes around them.
    EXPECT_TRUE(goods.contains(QStringLiteral("<TD CLASS=\"runninghead\">%1</TD>").arg(THTMLWriter::EscapeHTML(head))));
    EXPECT_FALSE(head.isEmpty());
    // The main page's title names the database.
    const QString main = ReadText(File(QStringLiteral("Index.html")));
    EXPECT_TRUE(main.contains(QStringLiteral("<TITLE>Database %1</TITLE>").arg(db.name()))) << main.left(300).toStdString();

    // The definition is the server's text as it stands.
    const QString shown = db.rows(QStringLiteral("SHOW CREATE TABLE goods")).value(0);
    // The row comes as "goods|CREATE TABLE ...", so the definition is what follows the first bar.
    const QString serverText = shown.mid(shown.indexOf(QLatin1Char('|')) + 1);
    static const QRegularExpression pre(QStringLiteral("<pre>.*?<font size= \\+2>\r\n(.*)\r\n</font></pre>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch code = pre.match(goods);
    ASSERT_TRUE(code.hasMatch());
    // Highlighting wraps keywords in tags and lines end in CRLF on the page; with both undone, the
    // text must equal the server's exactly.
    EXPECT_EQ(PageText(code.captured(1)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), serverText);

    // TransactSafe is checked for the InnoDB table only.
    const auto options = [](const QString &Page) {
        for (const QStringList &row : Rows(Page))
            if (row.size() == 10)
                return row;
        return QStringList();
    };
    EXPECT_EQ(options(goods).value(0), QStringLiteral("[x]"));
    EXPECT_EQ(options(goods).value(1), QStringLiteral("InnoDB"));
    EXPECT_EQ(options(Page(QStringLiteral("Tables"), QStringLiteral("notes"))).value(0), QString());
}

TEST_F(MyReport, AnEmptyDatabaseGivesTheMainPageAlone)
{
    Run(1u << hokTables);
    // started begins at -1, so 0 shows that OnStart was called and reported no objects.
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(sections.isEmpty());
    const QString main = ReadText(File(QStringLiteral("Index.html")));
    EXPECT_TRUE(main.contains(QStringLiteral("<P CLASS=\"Base\">Tables\r\n&nbsp;(0)</P>")));
    EXPECT_FALSE(main.contains(QStringLiteral("Functions")));
    // The next link is still on the page but has no target, as there is no section to lead to.
    EXPECT_EQ(Hrefs(main)[5], QString());
    EXPECT_TRUE(QFileInfo::exists(File(QStringLiteral("HTMLReport.css"))));
    EXPECT_TRUE(QFileInfo::exists(File(QStringLiteral("Images/Yes.bmp"))));
    // Folders are made only for sections that have objects, while the style sheet and images are
    // written even for an empty report.
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("Tables"))));
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("Functions"))));
}

TEST_F(MyReport, WithFunctionsOnlyTheMainPageLeadsToThem)
{
    // A table exists, so its absence from the report comes from the kinds mask and not from an
    // empty database.
    db.exec(QStringLiteral("CREATE TABLE t (n INT)"));
    AddFunction();
    Run(1u << hokFunctions);
    const QString main = ReadText(File(QStringLiteral("Index.html")));
    // With tables left out, the next link goes straight to the function list.
    EXPECT_EQ(Hrefs(main)[5], QStringLiteral("Functions/Index.html"));
    EXPECT_TRUE(main.contains(QStringLiteral("<A HREF=\"Functions/Index.html\">Functions</A>")));
    EXPECT_FALSE(main.contains(QStringLiteral("Tables")));
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("Tables"))));
    EXPECT_TRUE(QFileInfo::exists(File(QStringLiteral("Functions/") + TmyHTMLReport::PageFileName(function))));
}
