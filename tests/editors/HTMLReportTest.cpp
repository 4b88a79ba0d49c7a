/*
 * Checks the exact markup that the page writer produces and the way a report run behaves around
 * it. The writer tests send single operations into a memory buffer and compare the text character
 * by character. The engine tests drive a small report of three pages, whose steps go into the same
 * log as the fixture's event handlers, so that one list shows the order of a run. They then
 * compare the output folder with its state before the run, or with the files expected in it. What
 * the run would open is recorded by an opener scope and not shown.
 */
#include "editors/reports/HTMLReport.h"
#include "tests/editors/HTMLReportFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using htmlreport::ReadText;
using htmlreport::Scratch;

namespace {

// Runs write on a fresh writer over a memory buffer. Reading the bytes as Latin-1 turns one byte
// into one character, so a byte above 7F that slipped into a page would show up as a difference.
// The buffer is read while the writer still lives, so the cases count on output having reached the
// device by then.
QString Written(const std::function<void(THTMLWriter &)> &write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    THTMLWriter writer(&buffer);
    write(writer);
    return QString::fromLatin1(buffer.data());
}

// A report of Pages objects: the main page lists them and writes each object's page from inside
// its body, as a section index does.
class PagesReport : public THTMLReport
{
public:
    // Log is borrowed: it must outlive the report, which adds its own steps to it.
    explicit PagesReport(QStringList *Log) : m_log(Log) {}

    // A name serves as object name, page title and file name at once: "a" gives the page a.html.
    QStringList Pages{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // An object whose page goes into this subfolder of the output folder.
    QString BlockedObject;
    // An object whose page's body fails, as a server gone while its definition is read.
    QString FailingObject;
    // Written into every page, so that the pages of two runs differ.
    QString Version;

protected:
    // The pages are nested: Index.html is still being written while a.html, b.html and c.html are
    // made one after the other from inside its body. An exception from an inner page therefore
    // passes through the unfinished main page as well.
    void Execute() override
    {
        *m_log << QStringLiteral("Execute");
        // The total is announced before the first page, which gives "Start 3" in the log for the
        // three default names.
        if (OnStart)
            OnStart(this, int(Pages.size()));
        // The path is joined without a separator, so OutputDir has to end in a slash by now; the
        // run sees to that before it calls Execute.
        WritePage(OutputDir + QStringLiteral("Index.html"), QStringLiteral("Main"), QStringLiteral("HTMLReport.css"),
                  QString(), QStringLiteral("Main"), QString(), QString(), QString(), QStringLiteral("Images\\"),
                  [this](THTMLWriter &w, int) {
                      // The object is announced before its page is written. A handler that aborts
                      // here makes the WritePage call for the same object raise, so that page is
                      // not begun.
                      for (const QString &page : Pages) {
                          w.WriteLine(QStringLiteral("row ") + page);
                          if (OnObject)
                              OnObject(this, page);
                          // With BlockedObject "b" the second page becomes blocked/b.html, which
                          // cannot be created while a plain file named "blocked" is in the output
                          // folder. An empty BlockedObject matches no page.
                          const QString folder = page == BlockedObject ? QStringLiteral("blocked/") : QString();
                          WritePage(OutputDir + folder + page + QStringLiteral(".html"), page, QStringLiteral("HTMLReport.css"),
                                    QString(), page, QString(), QString(), QString(), QStringLiteral("Images/"),
                                    [this, page](THTMLWriter &pw, int) {
                                        pw.WriteLine(QStringLiteral("version ") + Version);
                                        // Thrown after the version line was written, so the
                                        // failure meets a page that already has content, with the
                                        // main page open around it.
                                        if (page == FailingObject)
                                            throw Exception(QStringLiteral("Lost connection to server during query"));
                                        // Two lines, one of them with a character that needs
                                        // escaping: the text reaches HighlightCode split at the
                                        // line feed.
                                        WriteCode(pw, QStringLiteral("x < y\nz"));
                                    },
                                    0);
                      }
                  },
                  -1);
    }
    // Replaces the lines in place, one for one. The result goes into the page as markup, so the
    // escaping has to happen here: "x < y" becomes "<i>x &lt; y</i>".
    void HighlightCode(QStringList &Lines) override
    {
        for (QString &line : Lines)
            line = QStringLiteral("<i>") + THTMLWriter::EscapeHTML(line) + QStringLiteral("</i>");
    }

private:
    // Not owned; it points to the fixture's log.
    QStringList *m_log;
};

// One report with its handlers, log and output folder for a test. The members are built in the
// order they are declared, so the log exists before the report that takes its address and is
// destroyed after it.
class Engine : public ::testing::Test
{
protected:
    Engine() : report(&log)
    {
        // Counts the fixtures made in this process, so that the tests get the folders engine1,
        // engine2 and so on and do not meet each other's files.
        static int run = 0;
        dir = Scratch(QStringLiteral("engine%1").arg(++run));
        // Set without a slash at its end; the run adds one.
        report.OutputDir = dir;
        report.ShowReport = true;
        // The handlers write to the log that Execute uses too, so a single comparison covers the
        // order of both.
        report.OnPrepared = [this](THTMLReport *) { log << QStringLiteral("Prepared"); };
        report.OnStart = [this](THTMLReport *, int total) { log << QStringLiteral("Start %1").arg(total); };
        report.OnObject = [this](THTMLReport *, const QString &name) { log << QStringLiteral("Object ") + name; };
        report.OnFinish = [this](THTMLReport *) { log << QStringLiteral("Finish"); };
        report.OnAbort = [this](THTMLReport *) { log << QStringLiteral("Abort"); };
        report.OnContinue = [this](THTMLReport *) { log << QStringLiteral("Continue"); };
    }

    // Built from dir and not from report.OutputDir, so the paths stay the same when a test sends
    // the report to another folder.
    QString File(const QString &name) const { return dir + QLatin1Char('/') + name; }

    // Declared first and so destroyed last: the previous page opener comes back after the report
    // is gone.
    htmlreport::OpenerScope opener;
    QStringList log;
    PagesReport report;
    QString dir;
};

} // namespace

TEST(HTMLWriter, OperationsWriteTheirExactMarkup)
{
    // Holds the five characters that need escaping in markup, and spaces, in which the two ways of
    // escaping differ.
    const QString tricky = QStringLiteral("a <b> & \"c\" 'd'");
    // The expected texts include the line ends, since some operations write one and others do not:
    // a text cell ends its line, a link cell leaves it open. A charset of nothing but spaces
    // counts as none, while a padded one keeps its spaces. An empty cell gets a non-breaking space
    // in place of its text.
    const struct {
        const char *name;
        std::function<void(THTMLWriter &)> write;
        QString expected;
    } cases[] = {
        {"blank charset", [](THTMLWriter &w) { w.WriteCharsetMeta(QString()); },
         QStringLiteral("<META content=\"text/html\" http-equiv=Content-Type>\r\n")},
        {"spaced charset", [](THTMLWriter &w) { w.WriteCharsetMeta(QStringLiteral("   ")); },
         QStringLiteral("<META content=\"text/html\" http-equiv=Content-Type>\r\n")},
        {"padded charset", [](THTMLWriter &w) { w.WriteCharsetMeta(QStringLiteral(" utf-8 ")); },
         QStringLiteral("<META content=\"text/html; charset= utf-8 \" http-equiv=Content-Type>\r\n")},
        {"empty cell", [](THTMLWriter &w) { w.WriteTextCell(QString()); },
         QStringLiteral("<TD><P CLASS=\"Base2\">&nbsp;</P></TD>\r\n")},
        {"chr(0) cell", [](THTMLWriter &w) { w.WriteTextCell(QString(QChar(0))); },
         QStringLiteral("<TD><P CLASS=\"Base2\">&nbsp;</P></TD>\r\n")},
        {"escaped aligned cell", [&](THTMLWriter &w) { w.WriteTextCell(tricky, QStringLiteral("right")); },
         QStringLiteral("<TD ALIGN=\"right\"><P CLASS=\"Base2\">a &lt;b&gt; &amp; &quot;c&quot; &#39;d&#39;</P></TD>\r\n")},
        {"link cell", [&](THTMLWriter &w) { w.WriteLinkCell(QStringLiteral("x%20y.html"), tricky); },
         QStringLiteral("<TD><P CLASS=\"Base2\"><A HREF=\"x%20y.html\">a&nbsp;&lt;b&gt;&nbsp;&amp;&nbsp;&quot;c&quot;&nbsp;&#39;d&#39;</A></P></TD>")},
        {"link with backslashes", [](THTMLWriter &w) { w.WriteLink(QStringLiteral("..\\Tables\\t.html"), QStringLiteral("t")); },
         QStringLiteral("<A HREF=\"../Tables/t.html\">t</A>")},
        {"check cells", [](THTMLWriter &w) { w.WriteCheckCell(true); w.WriteCheckCell(false); },
         QStringLiteral("<TD ALIGN=\"middle\"><P CLASS=\"Base2\"><IMG SRC=\"../Images/Yes.bmp\" BORDER=\"0\"></P></TD>\r\n"
                        "<TD ALIGN=\"middle\"><P CLASS=\"Base2\">&nbsp;</P></TD>\r\n")},
        {"header cells", [&](THTMLWriter &w) { w.WriteHeaderCell(QStringLiteral("1%"), tricky); w.WriteHeaderCell(QString(), QStringLiteral("X")); },
         QStringLiteral("<TH WIDTH=\"1%\"><P CLASS=\"Base2\"><B>a &lt;b&gt; &amp; &quot;c&quot; &#39;d&#39;</B></P></TH>\r\n"
                        "<TH><P CLASS=\"Base2\"><B>X</B></P></TH>\r\n")},
        {"tables", [](THTMLWriter &w) { w.WriteTableBegin(QStringLiteral("90%")); w.WriteTableBegin(QString()); w.WriteTableEnd(); },
         QStringLiteral("<TABLE CLASS=\"dtArg\" CELLSPACING=\"0\" WIDTH=90%>\r\n<TABLE CLASS=\"dtArg\" CELLSPACING=\"0\">\r\n</TABLE>\r\n")},
        {"section links", [](THTMLWriter &w) { w.WriteSectionLink(0, QStringLiteral("Tables"), QStringLiteral("Tables"));
                                               // The count decides the form: a section with 0
                                               // objects is plain text, one with 2 links to the
                                               // Index.html in its folder.
                                               w.WriteSectionLink(2, QStringLiteral("Functions"), QStringLiteral("Functions")); },
         QStringLiteral("<P CLASS=\"Base\">Tables\r\n&nbsp;(0)</P><P CLASS=\"Base\"><A HREF=\"Functions/Index.html\">Functions</A>\r\n&nbsp;(2)</P>")},
        {"title and heading", [&](THTMLWriter &w) { w.WriteTitle(tricky); w.WriteHeader1(tricky); w.WriteEmptyLine(); },
         QStringLiteral("<TITLE>a &lt;b&gt; &amp; &quot;c&quot; &#39;d&#39;</TITLE>\r\n"
                        "<P CLASS=\"Header1\">a &lt;b&gt; &amp; &quot;c&quot; &#39;d&#39;</P>\r\n<P CLASS=\"Base\">&nbsp;</P>\r\n")},
        {"characters outside ASCII", [](THTMLWriter &w) { w.Write(QStringLiteral("Жук € \U0001F600")); },
         QStringLiteral("&#1046;&#1091;&#1082; &#8364; &#128512;")},
        {"space", [](THTMLWriter &w) { w.WriteSpace(); }, QStringLiteral("&nbsp;")},
    };
    // A mismatch does not end the loop, so one run reports the differing operations by name.
    for (const auto &c : cases)
        EXPECT_EQ(Written(c.write), c.expected) << c.name;

    // EscapeText also turns spaces into non-breaking ones, as the link cell above shows; titles,
    // headings and text cells keep plain spaces.
    EXPECT_EQ(THTMLWriter::EscapeText(tricky), QStringLiteral("a&nbsp;&lt;b&gt;&nbsp;&amp;&nbsp;&quot;c&quot;&nbsp;&#39;d&#39;"));
    // Control characters cannot stand in a page; line ends and tabs can.
    EXPECT_EQ(THTMLWriter::EscapeHTML(QStringLiteral("a\x01" "b\tc\r\n")), QStringLiteral("a\uFFFDb\tc\r\n"));
}

// Two kinds of path go in with backslashes and are treated differently: the picture folder is
// rewritten with slashes, the link addresses stay as given.
TEST(HTMLWriter, BannerWritesImagePathsWithSlashesAndHrefsUnchanged)
{
    const QStringList lines =
        Written([](THTMLWriter &w) {
            w.WriteBanner(QStringLiteral("host/db - <x>"), QStringLiteral("a & b"), QStringLiteral("..\\prev.html"),
                          QStringLiteral("Index.html"), QStringLiteral("n%20x.html"), QStringLiteral("..\\Images\\"));
        }).split(QStringLiteral("\r\n"));
    // Ends the test on another count, because the lines below are read by index. The 19 parts are
    // 18 lines and the empty rest after the last line end.
    ASSERT_EQ(lines.size(), 19) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("<DIV ID=\"nsbanner\">"));
    EXPECT_EQ(lines[4], QStringLiteral("        <TD CLASS=\"runninghead\">host/db - &lt;x&gt;</TD>"));
    // Both rules in one line: "..\prev.html" keeps its backslash, while "..\Images\" has become
    // "../Images/".
    EXPECT_EQ(lines[6], QStringLiteral("          <A HREF=\"..\\prev.html\"><IMG ALT=\"Previous topic\" SRC=\"../Images/GoPrev.bmp\" BORDER=\"0\"></A>"));
    EXPECT_EQ(lines[7], QStringLiteral("          <A HREF=\"Index.html\"><IMG ALT=\"Chapter index\" SRC=\"../Images/GoIndex.bmp\" BORDER=\"0\"></A>"));
    EXPECT_EQ(lines[8], QStringLiteral("          <A HREF=\"n%20x.html\"><IMG ALT=\"Next topic\" SRC=\"../Images/GoNext.bmp\" BORDER=\"0\"></A>"));
    EXPECT_EQ(lines[13], QStringLiteral("  <DIV ID=\"TitleRow\">"));
    EXPECT_EQ(lines[14], QStringLiteral("    <P CLASS=\"dtH1\">a &amp; b</P>"));
    EXPECT_EQ(lines[17], QStringLiteral("<P CLASS=\"Base\">&nbsp;</P>"));
    // The empty last part shows that the banner ends with a line end.
    EXPECT_EQ(lines[18], QString());
}

TEST(HTMLWriter, FooterLeavesTheLinkOutWithoutAnAddress)
{
    // Varies the address of the link and keeps the other arguments, so the two texts differ in the
    // link and the time.
    const auto footer = [](const QString &href) {
        return Written([&](THTMLWriter &w) {
            w.WriteFooter(QStringLiteral("This file was generated with Tidewell"), href, QStringLiteral("site"),
                          QStringLiteral("p.html"), QStringLiteral("Index.html"), QStringLiteral("n.html"), QStringLiteral("Images/"));
        });
    };
    const QString plain = footer(QString());
    // The time of writing changes from run to run, so the pattern asks just for two non-blank
    // parts with a space between them after "at".
    EXPECT_TRUE(plain.contains(QRegularExpression(QStringLiteral("<TD>&nbsp;&nbsp;&nbsp;&nbsp;This file was generated with Tidewell at \\S.* \\S.*</TD>\r\n"))))
        << plain.toStdString();
    // Looks for the bracket before the link, because the navigation links of the footer contain
    // "<A" as well.
    EXPECT_FALSE(plain.contains(QStringLiteral("(<A")));
    EXPECT_TRUE(plain.contains(QStringLiteral("        <A HREF=\"n.html\"><IMG ALT=\"Next topic\" SRC=\"Images/GoNext.bmp\" BORDER=\"0\"></A>\r\n")));
    EXPECT_TRUE(plain.endsWith(QStringLiteral("  </TABLE>\r\n<P CLASS=\"Base\">&nbsp;</P>")));
    // The address is escaped as an attribute: "&" in it is written as "&amp;".
    EXPECT_TRUE(footer(QStringLiteral("https://example.org/?a&b")).contains(
        QStringLiteral("Tidewell (<A HREF=\"https://example.org/?a&amp;b\">site</A>) at ")));
}

TEST_F(Engine, ARunFiresItsEventsInOrderAndOpensTheMainPage)
{
    report.Generate();
    // "Prepared" comes before Execute and "Finish" after the last page; an object's event stands
    // between those of its neighbours.
    EXPECT_EQ(log, (QStringList{"Prepared", "Execute", "Start 3", "Object a", "Object b", "Object c", "Finish"}));
    EXPECT_EQ(opener.opened, QStringList{File(QStringLiteral("Index.html"))});
    // The run has put the slash at the end of OutputDir itself, and the property keeps it.
    EXPECT_EQ(report.OutputDir, dir + QLatin1Char('/'));

    const QString page = ReadText(File(QStringLiteral("b.html")));
    // No charset was set, so the META line names none.
    EXPECT_TRUE(page.startsWith(QStringLiteral("<HTML>\r\n<HEAD>\r\n<TITLE>b</TITLE>\r\n<META content=\"text/html\" http-equiv=Content-Type>\r\n"
                                               "<LINK HREF=\"HTMLReport.css\" type=text/css rel=STYLESHEET>\r\n</HEAD>\r\n<BODY>\r\n")));
    // WriteCode puts the lines from HighlightCode into its frame unchanged. A second escaping
    // would have turned "<i>" into "&lt;i&gt;".
    EXPECT_TRUE(page.contains(QStringLiteral("<DIV CLASS=\"Base\">\r\n<blockquote><code><pre><basefont size=1 face=\"Courier New\"><font size= +2>\r\n"
                                             "<i>x &lt; y</i>\r\n<i>z</i>\r\n</font></pre></code></blockquote>\r\n</DIV>\r\n")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</P></BODY>\r\n</HTML>\r\n")));

    // Without ShowReport nothing is opened.
    opener.opened.clear();
    report.ShowReport = false;
    // The second run goes over the first one's files, with an OutputDir that already ends in a
    // slash.
    report.Generate();
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(Engine, QueryAbortAsksTheHandlerAndContinuesWithoutOne)
{
    // Asked with no handler set, the report goes on: the answer is "Continue" and Aborted stays
    // false.
    report.QueryAbort();
    EXPECT_EQ(log, QStringList{"Continue"});
    EXPECT_FALSE(report.Aborted);
    // The order matters: Aborted is still false from above when "go on" is answered first, and the
    // second answer sets it.
    for (const bool answer : {true, false}) {
        log.clear();
        report.OnAbortQuery = [answer](THTMLReport *, bool &goOn) {
            // The answer starts as true, so a handler that leaves it alone lets the run go on.
            EXPECT_TRUE(goOn);
            goOn = answer;
        };
        report.QueryAbort();
        EXPECT_EQ(log, QStringList{answer ? "Continue" : "Abort"});
        EXPECT_EQ(report.Aborted, !answer);
    }
}

// A run that is aborted or fails puts none of its files in place: the report that was in the
// folder stays byte for byte (and with its permissions), no file of the run is left, and a folder
// the run made is gone again. The page being written when the abort is answered is still finished.
TEST_F(Engine, AnAbortedOrFailedRunLeavesTheReportThatWasThereAsItWas)
{
    // An empty field means that this kind of ending does not happen in the case. The log tells the
    // endings apart: an abort leaves "Abort" as its last entry, a failure stops after the object
    // it met, and neither reaches "Finish".
    const struct {
        const char *name;
        QString abortAt;
        QString failAt;
        QString blockAt;
        QStringList log;
    } cases[] = {
        {"abort at the second page", QStringLiteral("b"), {}, {}, {"Prepared", "Execute", "Start 3", "Object a", "Object b", "Abort"}},
        {"abort at the last page", QStringLiteral("c"), {}, {}, {"Prepared", "Execute", "Start 3", "Object a", "Object b", "Object c", "Abort"}},
        {"a page's body fails", {}, QStringLiteral("b"), {}, {"Prepared", "Execute", "Start 3", "Object a", "Object b"}},
        {"a page cannot be created", {}, {}, QStringLiteral("b"), {"Prepared", "Execute", "Start 3", "Object a", "Object b"}},
    };
    // Answers with an abort. The complete runs below are not affected, since their object handler
    // does not ask.
    report.OnAbortQuery = [](THTMLReport *, bool &goOn) { goOn = false; };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The report that is there: a complete run, one of its pages made the user's alone, and a
        // file of the user's own beside them.
        report.OutputDir = dir;
        // The settings of the previous case would spoil the complete run. That this run succeeds
        // after an aborted one also shows that Generate starts with Aborted cleared.
        report.BlockedObject.clear();
        report.FailingObject.clear();
        report.Version = QStringLiteral("old");
        report.OnObject = [this](THTMLReport *, const QString &name) { log << QStringLiteral("Object ") + name; };
        ASSERT_NO_THROW(report.Generate());
        // Makes the permissions unusual, so that a page put back with default ones would show in
        // the snapshot.
        ASSERT_TRUE(QFile::setPermissions(File(QStringLiteral("a.html")), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        htmlreport::WriteText(File(QStringLiteral("blocked")), "a file where a folder is needed");
        const QMap<QString, QString> before = htmlreport::Snapshot(dir);
        // Guards the comparison below: two snapshots that miss the pictures could be equal without
        // proving anything.
        ASSERT_TRUE(before.contains(QStringLiteral("Images/FK.bmp")));

        log.clear();
        opener.opened.clear();
        // Changes the content of the pages: when case "b" is aborted, a.html has been produced
        // with "version new", and its digest would differ if it had replaced the old page.
        report.Version = QStringLiteral("new");
        report.BlockedObject = c.blockAt;
        report.FailingObject = c.failAt;
        // Holds a reference to c, so it serves this pass of the loop; the next pass sets another
        // handler before it runs the report.
        report.OnObject = [this, &c](THTMLReport *sender, const QString &name) {
            log << QStringLiteral("Object ") + name;
            if (name == c.abortAt)
                sender->QueryAbort();
        };
        try {
            report.Generate();
            ADD_FAILURE() << "the run was not ended";
        } catch (const HTMLReportException &e) {
            // An abort arrives as its own exception type with an empty message, which leaves
            // nothing to show as an error. The other endings arrive in the handler below.
            EXPECT_FALSE(c.abortAt.isEmpty());
            EXPECT_TRUE(e.Message().isEmpty());
        } catch (const Exception &e) {
            EXPECT_TRUE(c.abortAt.isEmpty()) << e.Message().toStdString();
        }
        EXPECT_EQ(log, c.log);
        EXPECT_TRUE(opener.opened.isEmpty());
        EXPECT_EQ(htmlreport::Snapshot(dir), before);
        // Aborted stays set after the run, so a direct call to WritePage can test it without a new
        // run.
        if (!c.abortAt.isEmpty()) {
            // Once aborted, every page raises before it is written.
            EXPECT_THROW(report.WritePage(File(QStringLiteral("late.html")), {}, {}, {}, {}, {}, {}, {}, {}, {}, -1),
                         HTMLReportException);
            EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("late.html"))));
        }

        // Into a folder that was not there, nor its parent: nothing is left, not the folders.
        if (c.blockAt.isEmpty()) {
            // Still with this case's abort or failure set, but now neither "fresh" nor "report"
            // exists. The blocked case is left out because the file in its way is not in the new
            // folder, where the page could be written.
            report.OutputDir = File(QStringLiteral("fresh/report"));
            EXPECT_ANY_THROW(report.Generate());
            EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("fresh"))));
        }
        QFile::remove(File(QStringLiteral("blocked")));
    }
}

TEST_F(Engine, ARerunReplacesTheSheetPicturesAndPagesAndKeepsOtherFiles)
{
    // Creates the output folder together with Images below it, since WriteText makes no folders.
    QDir().mkpath(File(QStringLiteral("Images")));
    for (const char *name : {"HTMLReport.css", "Images/GoPrev.bmp", "Images/FK.bmp", "a.html", "notes.txt"})
        htmlreport::WriteText(File(QLatin1String(name)), "old");
    // A page the user made theirs alone stays so; a new page gets the permissions any new file gets.
    ASSERT_TRUE(QFile::setPermissions(File(QStringLiteral("a.html")), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Read back from the file and not taken from the flags just set, because Qt can report the
    // flags for the current user in addition.
    const QFileDevice::Permissions own = QFileInfo(File(QStringLiteral("a.html"))).permissions();
    // A file made in the ordinary way shows which permissions a new file gets under the settings
    // of this process.
    htmlreport::WriteText(File(QStringLiteral("probe")), "made as any program makes a file");
    const QFileDevice::Permissions usual = QFileInfo(File(QStringLiteral("probe"))).permissions();
    // If the usual permissions were owner-only too, the two checks after the run could not tell a
    // kept page from a new one.
    ASSERT_NE(own, usual);
    // Must go before the run, as the list of names below is exact.
    QFile::remove(File(QStringLiteral("probe")));
    report.Generate();
    EXPECT_EQ(QFileInfo(File(QStringLiteral("a.html"))).permissions(), own);
    EXPECT_EQ(QFileInfo(File(QStringLiteral("b.html"))).permissions(), usual);
    // Nothing but the report and the user's file: no file of the run is left beside them.
    EXPECT_EQ(htmlreport::Snapshot(dir).keys(),
              (QStringList{"HTMLReport.css", "Images", "Images/FK.bmp", "Images/GoIndex.bmp", "Images/GoNext.bmp",
                           "Images/GoPrev.bmp", "Images/PK.bmp", "Images/Yes.bmp", "Index.html", "a.html", "b.html",
                           "c.html", "notes.txt"}));

    QByteArray sheet = THTMLReport::StyleSheetText();
    ASSERT_FALSE(sheet.isEmpty());
    // The sheet's text has bare line feeds, while the file is written with CR LF.
    sheet.replace("\n", "\r\n");
    QFile css(File(QStringLiteral("HTMLReport.css")));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    EXPECT_EQ(css.readAll(), sheet);
    const struct {
        THTMLPicture picture;
        int size;
    } pictures[] = {{hpGoPrev, 13}, {hpGoIndex, 13}, {hpGoNext, 13}, {hpYes, 11}, {hpPK, 12}, {hpFK, 12}};
    for (const auto &p : pictures) {
        const QString file = File(QStringLiteral("Images/") + THTMLReport::PictureFileName(p.picture));
        QImage image;
        // The format is named, so the file has to be a real bitmap; GoPrev.bmp and FK.bmp held the
        // text "old" before the run.
        ASSERT_TRUE(image.load(file, "BMP")) << file.toStdString();
        EXPECT_EQ(image.size(), QSize(p.size, p.size)) << file.toStdString();
    }
    // The content of a.html was replaced although its permissions were kept.
    EXPECT_TRUE(ReadText(File(QStringLiteral("a.html"))).startsWith(QStringLiteral("<HTML>")));
    EXPECT_EQ(ReadText(File(QStringLiteral("notes.txt"))), QStringLiteral("old"));
}

TEST_F(Engine, AnOutputFolderBelowAFileEndsTheRun)
{
    QDir().mkpath(dir);
    htmlreport::WriteText(File(QStringLiteral("blocked")), "a file where a folder is needed");
    // A folder cannot be made below a plain file, so the run has no place to write to.
    report.OutputDir = File(QStringLiteral("blocked/report"));
    EXPECT_THROW(report.Generate(), EFCreateError);
    EXPECT_FALSE(log.contains(QStringLiteral("Finish")));
    EXPECT_TRUE(opener.opened.isEmpty());
    // The file in the way is neither removed nor overwritten to make room for the folder.
    EXPECT_EQ(ReadText(File(QStringLiteral("blocked"))), QStringLiteral("a file where a folder is needed"));
}
