// Printing the diagram: header and footer macros, the page arithmetic on made-up pages, the PDFs
// the work area prints (pages, texts, places, title, range, selection, fitting, failures), the
// page bounds on the window, and the print setup dialog.
#include "tests/kit/ModalDriver.h"
#include "tests/visual/DesignerTestObjects.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/Exception.h"
#include "platform/report/ReportPrint.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDTable.h"
#include "visual/designer/VisualPrintSetupF.h"

#include <QCheckBox>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

// ---- macros ----

class FixedClock
{
public:
    // Freezes the clock behind #DATE and #TIME for one scope. At is captured by value, so the
    // clock stays usable after the caller's temporary QDateTime is gone.
    explicit FixedClock(const QDateTime &At)
    {
        previous = SetPrintClock([At] { return DateTimeToValue(At); });
    }
    // The clock is shared by the whole process. Without this step, later tests would go on seeing
    // the frozen moment.
    ~FixedClock() { SetPrintClock(previous); }

private:
    TvQDPrintClock previous;
};

class LocaleScope
{
public:
    // The members are initialised before this body runs, so previous already holds the old default
    // when the new one is set.
    explicit LocaleScope(const QLocale &Locale) { QLocale::setDefault(Locale); }
    ~LocaleScope() { QLocale::setDefault(previous); }

private:
    // A default-constructed QLocale is a copy of the current default locale. That is why this
    // needs no initialiser, and why moving the construction after setDefault would save the wrong
    // locale.
    QLocale previous;
};

} // namespace

// Each text is expanded with a page number and a page count. Macros may repeat and may touch each
// other, as in #PCOUNT#PCOUNT with 40 pages giving 4040, while other letter case is left as plain
// text.
TEST(DiagramPrintMacros, PagesAreReplacedInOrderAndExactCase)
{
    struct Case {
        QString text;
        int page, count;
        QString expected;
    };
    const Case cases[] = {
        {TvQDPrintOptions().Footer, 2, 4, QStringLiteral("Page 2 of 4")},
        {QStringLiteral("#PAGE/#PAGE"), 3, 3, QStringLiteral("3/3")},
        {QStringLiteral("#pcount #Page"), 1, 9, QStringLiteral("#pcount #Page")},
        // #PAGE goes first, so the start of #PAGES is taken for it.
        {QStringLiteral("#PAGES of #PCOUNT#PCOUNT"), 12, 40, QStringLiteral("12S of 4040")},
        {QString(), 1, 1, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandPrintMacros(c.text, c.page, c.count), c.expected) << c.text.toStdString();
    // The list is compared with its order, so reordering the macros breaks this test as well as
    // adding or removing one.
    EXPECT_EQ(PrintMacros(), (QStringList{"#PAGE", "#PCOUNT", "#DATE", "#TIME"}));
}

TEST(DiagramPrintMacros, DateAndTimeFollowTheLocaleOfTheUser)
{
    // The hour is past noon and the day and month differ, so a 12-hour clock and a swapped day and
    // month both show in the results.
    FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(16, 5, 9)));
    {
        LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(ExpandPrintMacros(QStringLiteral("#DATE #TIME"), 1, 1), QStringLiteral("07.03.2026 16:05:09"));
    }
    {
        LocaleScope us(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString text = ExpandPrintMacros(QStringLiteral("[#DATE] [#TIME]"), 1, 1);
        // The start and the PM are checked apart, because the kind of space that the locale data
        // puts between the seconds and PM can vary.
        EXPECT_TRUE(text.startsWith(QStringLiteral("[3/7/2026] [4:05:09"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("PM"))) << text.toStdString();
    }
}

// ---- page arithmetic ----

namespace {

// 100 x 80 mm at 10 pixels a millimetre; at 96 dpi one printer pixel is one screen pixel.
TvQDPrinterPage FakePage(double Dpi = 96)
{
    // Dpi does not follow from the other numbers: 1000 pixels on 100 mm stay as they are whatever
    // is passed. Margins are turned into pixels by pixels per millimetre, the picture by Dpi
    // against the screen's dpi, so a test can change one without the other.
    TvQDPrinterPage page;
    page.Width = 1000;
    page.Height = 800;
    page.WidthMM = 100;
    page.HeightMM = 80;
    page.DpiX = page.DpiY = Dpi;
    return page;
}

} // namespace

// Runs one table of cases through PlanDiagramPrint. The printable size and origin must be the same
// in each case, since scale, fitting and dpi change the picture and not the page.
TEST(DiagramPrintPlan, PagesScaleAndPictureOnAFakePage)
{
    // Default margins 5 + 5 and 5 + 10 mm leave 900 x 650 pixels a page.
    struct Case {
        const char *what;
        QRect bounds;
        bool fit;
        int scale, pagesHorz, pagesVert;
        double dpi;
        int expectedScale, pictureWidth, columns, rows;
    };
    // When fitting, the scale is the page room divided by the bounds, taken for the tighter
    // direction and rounded to whole percent. 900 / 7200 is 12.5 %, which goes to the even 12 and
    // a picture of 864 pixels. By the height, 650 / 1170 is 55.6 %; 56 would need 655 pixels of
    // 650, so it drops to 55. Without fitting, a 900 x 650 diagram at 200 % becomes 1800 x 1300
    // pixels and takes 2 x 2 pages.
    const Case cases[] = {
        {"exactly two pages wide and one high", {0, 0, 1800, 650}, false, 100, 1, 1, 96, 100, 1800, 2, 1},
        {"one unit more starts a third column", {0, 0, 1801, 650}, false, 100, 1, 1, 96, 100, 1801, 3, 1},
        {"fit 1 x 1, twice the page's width", {0, 0, 1800, 100}, true, 100, 1, 1, 96, 50, 900, 1, 1},
        {"fit by the height", {0, 0, 100, 1300}, true, 100, 1, 1, 96, 50, 50, 1, 1},
        {"fit halves to even: 12.5", {0, 0, 7200, 10}, true, 100, 1, 1, 96, 12, 864, 1, 1},
        {"fit halves to even: 937.5", {0, 0, 96, 10}, true, 100, 1, 1, 96, 938, 900, 1, 1},
        // 37.5 would be 38, a picture of 912 pixels on a page of 900.
        {"fit never outgrows its pages", {0, 0, 2400, 10}, true, 100, 1, 1, 96, 37, 888, 1, 1},
        {"fit never outgrows its pages, by the height", {0, 0, 100, 1170}, true, 100, 1, 1, 96, 55, 55, 1, 1},
        {"fit 2 x 1", {0, 0, 3600, 100}, true, 100, 2, 1, 96, 50, 1800, 2, 1},
        {"scale 200", {0, 0, 900, 650}, false, 200, 1, 1, 96, 200, 1800, 2, 2},
        // 600 dpi on a 96 dpi screen is 6.25 pixels a unit: an integer ratio would print at 96 %.
        {"real printer-to-screen ratio", {0, 0, 960, 100}, false, 100, 1, 1, 600, 100, 6000, 7, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TvQDPrintOptions o;
        o.FitToPages = c.fit;
        o.Scale = c.scale;
        o.PagesHorz = c.pagesHorz;
        o.PagesVert = c.pagesVert;
        TvQDPrinterPage page = FakePage(c.dpi);
        const TvQDPrintPlan plan = PlanDiagramPrint(o, c.bounds, page, 96, 96);
        // 1000 pixels less 5 + 5 mm at 10 pixels each leave 900, and 800 less 5 + 10 mm leave 650.
        // The left and top margins of 5 mm put the origin at 50, 50.
        EXPECT_EQ(plan.PageWidth, 900);
        EXPECT_EQ(plan.PageHeight, 650);
        EXPECT_EQ(plan.PageLeft, 50);
        EXPECT_EQ(plan.PageTop, 50);
        EXPECT_EQ(plan.Scale, c.expectedScale);
        EXPECT_EQ(plan.PictureWidth, c.pictureWidth);
        EXPECT_EQ(plan.Columns, c.columns);
        EXPECT_EQ(plan.Rows, c.rows);
        EXPECT_EQ(plan.PageCount(), c.columns * c.rows);
    }
}

TEST(DiagramPrintPlan, NoBoxesGiveOnePageAndMarginsCanLeaveNoRoom)
{
    TvQDPrintOptions o;
    // A null rectangle stands for a diagram without boxes. It still counts as one page, so that
    // header and footer have a place to go.
    const TvQDPrintPlan empty = PlanDiagramPrint(o, QRect(), FakePage(), 96, 96);
    EXPECT_FALSE(empty.NoRoom());
    EXPECT_EQ(empty.PageCount(), 1);

    // The page is 100 mm wide, so the first two pairs use it up exactly and the third goes far
    // beyond it. A width of zero counts as no room just like a negative one.
    for (auto margins : {std::pair{50, 50}, std::pair{100, 0}, std::pair{1000, 1000}}) {
        o.LeftMargin = margins.first;
        o.RightMargin = margins.second;
        EXPECT_TRUE(PlanDiagramPrint(o, QRect(0, 0, 10, 10), FakePage(), 96, 96).NoRoom());
    }
    // Back to the defaults, because the side margins of 1000 left by the loop would give no room
    // by themselves and hide what the top and bottom margins do.
    o = TvQDPrintOptions();
    o.TopMargin = 40;
    o.BottomMargin = 40;
    EXPECT_TRUE(PlanDiagramPrint(o, QRect(0, 0, 10, 10), FakePage(), 96, 96).NoRoom());
    // 39 + 40 mm of 80 leave one millimetre, or 10 pixels. That is the limit from the other side:
    // any height above zero is enough here.
    o.TopMargin = 39;
    EXPECT_FALSE(PlanDiagramPrint(o, QRect(0, 0, 10, 10), FakePage(), 96, 96).NoRoom());
}

TEST(DiagramPrintPlan, BoundsReachFiftyUnitsOutButNotBelowZero)
{
    ShownWorkArea shown(300, 200);
    auto *a = new TestBox(shown.wa);
    a->Place(30, 20, 100, 40);
    auto *b = new TestBox(shown.wa);
    b->Place(400, 300, 80, 60);
    shown->Tables = {a, b};
    // The 50 units are added at the left and top only. From 30 and 20 they would reach -20 and
    // -30, so both stop at 0; the right and bottom are the plain edges of the second box, 400 + 80
    // and 300 + 60.
    EXPECT_EQ(DiagramPrintBounds({a, b}), QRect(0, 0, 480, 360));
    // With the second box alone nothing is cut off: 400 - 50 and 300 - 50 give the corner, and 80
    // + 50 by 60 + 50 the size.
    EXPECT_EQ(DiagramPrintBounds({b}), QRect(350, 250, 130, 110));
    EXPECT_TRUE(DiagramPrintBounds({}).isNull());
}

// Lines come back with the verticals first, from left to right, then the horizontals from top to
// bottom. Other tests in this file rely on that order when they pick a line by its index.
TEST(DiagramPrintPlan, PageBoundLinesUseAtLeastFullSizeWhenFitting)
{
    // 900 x 650 printable pixels; bounds twice a page wide.
    const QRect bounds(0, 0, 1800, 100);
    TvQDPrintOptions o;
    o.FitToPages = true;
    // Fitting alone would be 50 %, one line at each end; raised to 100 % the page edge shows too.
    QList<QLine> lines = PageBoundLines(o, bounds, FakePage(), 96, 96);
    // At 100 % a page covers 900 x 650 units. The verticals stand at 0, 900 and 1800, the last
    // right on the edge of the bounds; the next horizontal would be at 650, below the height of
    // 100, so only the top one is left.
    EXPECT_EQ(lines, (QList<QLine>{QLine(0, 0, 0, 100), QLine(900, 0, 900, 100), QLine(1800, 0, 1800, 100),
                                   QLine(0, 0, 1800, 0)}));
    o.FitToPages = false;
    o.Scale = 300;
    lines = PageBoundLines(o, QRect(10, 20, 700, 500), FakePage(), 96, 96);
    // At 300 % a page covers 300 units across and 216 down, 650 / 3 with the fraction dropped.
    // From 20 that gives 236 and 452, and the next step, 668, lies past 520. The lines end at left
    // + width and top + height, one more than QRect::right() and bottom() return.
    EXPECT_EQ(lines, (QList<QLine>{QLine(10, 20, 10, 520), QLine(310, 20, 310, 520), QLine(610, 20, 610, 520),
                                   QLine(10, 20, 710, 20), QLine(10, 236, 710, 236), QLine(10, 452, 710, 452)}));
    o.Scale = 0;
    o.LeftMargin = 100;
    EXPECT_TRUE(PageBoundLines(o, bounds, FakePage(), 96, 96).isEmpty()) << "no room: no lines, no endless loop";
}

// ---- printing to PDF ----

namespace {

struct Run {
    // Stays -1 when the program did not finish, so that case differs from an ordinary exit code of
    // 0.
    int exitCode = -1;
    QString out;
};

// Runs a command line program to its end and collects its standard output. The PDF checks are
// built on it and need pdftotext and pdfinfo on the path.
Run Tool(const QString &Program, const QStringList &Args)
{
    QProcess p;
    p.start(Program, Args);
    Run r;
    // False also comes back when the program cannot be started. The output is then empty, so the
    // callers find no pages or words and their checks fail instead of passing by accident.
    if (!p.waitForFinished(30000))
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

// A link that notes how the work area stood while it was painted.
class WitnessLine : public TestLine
{
public:
    explicit WitnessLine(TvQDWorkArea *WA) : TestLine(WA, 10) {}
    void Paint(QPainter &DC) override
    {
        // The state is noted before the base class draws. Each paint overwrites the last, and a
        // paint of the window counts as well as one for the printer, so a test has to reset the
        // fields before the step it wants to watch.
        printing = WorkArea()->Printing;
        color = WorkArea()->GetColor();
        TestLine::Paint(DC);
    }
    bool printing = false;
    TColor color = 0;
};

// Prints for real, but into PDF files in a temporary folder. The printer hook takes the place of
// the printer choice and hands out a PDF printer; the helpers then read the file that the latest
// run was given. Page size, orientation and outputFile are read when the hook runs, so they must
// be set before Print().
class DiagramPrint : public ::testing::Test
{
protected:
    DiagramPrint() : shown(400, 300)
    {
        shown->SetDatabase(&schema);
        // The lambda captures this, so the hook must not outlive the fixture; the destructor puts
        // the previous one back. The printer returned stays owned by the fixture and lives until
        // the next run replaces it.
        previousHook = SetPrinterHook([this](QWidget *, const TPreparedReport &) -> QPrinter * {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            // The layout itself has no margins. The margins on paper therefore come from the print
            // options alone, which the sizes worked out in the tests depend on.
            printer->setPageLayout(QPageLayout(pageSize, orientation, QMarginsF()));
            // A new number for each run gives a name that no earlier run has written. Only so can
            // a missing file prove that this run printed nothing.
            file = outputFile.isEmpty() ? dir.filePath(QStringLiteral("diagram%1.pdf").arg(++runs)) : outputFile;
            printer->setOutputFileName(file);
            return printer.get();
        });
    }
    ~DiagramPrint() override { SetPrinterHook(previousHook); }

    TvQDTable *Add(const QString &Name, int Left, int Top)
    {
        // The schema gets the table before the work area is asked for it by name, so the box has a
        // definition to show.
        schema.AddTable(Name, {{QStringLiteral("id"), QStringLiteral("int(11)"), true}});
        TvQDTable *t = shown->AddTable(Name);
        t->SetLeft(Left);
        t->SetTop(Top);
        return t;
    }
    // The text of each page.
    QStringList Pages() const
    {
        QStringList pages = Tool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).out.split(QLatin1Char('\f'));
        // pdftotext ends each page with a form feed, so the split leaves an empty piece after the
        // last page. If the tool gave no output, that piece is the only one and the list ends up
        // empty.
        if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }
    QString Info(const QString &Key) const
    {
        // pdfinfo writes one "Key: value" line for each property. The multiline option lets ^ and
        // $ match at each of them; a key that is absent gives an empty string.
        const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(Key), QRegularExpression::MultilineOption);
        return re.match(Tool(QStringLiteral("pdfinfo"), {file}).out).captured(1).trimmed();
    }
    // Where pdftotext finds Word, in points.
    QPointF WordAt(const QString &Word) const
    {
        const QString html = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}).out;
        // Word goes into the pattern as it is, so it must be free of regular expression
        // characters. Only the first match counts, so it should also appear just once in the
        // diagram. Callers test for the -1 returned when nothing is found.
        const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>%1</word>").arg(Word));
        const auto m = re.match(html);
        return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF(-1, -1);
    }

    // Members are destroyed in reverse order, and this order matters: the printer goes before the
    // folder that holds its file, and the work area before the schema whose address it was given.
    QTemporaryDir dir;
    TvQDMemorySchema schema{QStringLiteral("shopdb")};
    ShownWorkArea shown;
    TPrinterHook previousHook;
    std::unique_ptr<QPrinter> printer;
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QString outputFile;
    QString file;
    int runs = 0;
};

} // namespace

// On A4 portrait a printable page is 200 x 282 mm: 755 x 1065 units at 100 %.
TEST_F(DiagramPrint, ADiagramThreePagesWideIsCutIntoPagesWithTheirTexts)
{
    // The bounds start at 60 - 50 = 10 and a page is about 755 units wide, so the pages cover
    // roughly 10 to 765, 765 to 1520 and 1520 to 2275. Each box lies well inside its own page,
    // away from the cuts.
    Add(QStringLiteral("alpha"), 60, 60);
    Add(QStringLiteral("bravo"), 1000, 60);
    Add(QStringLiteral("charlie"), 1900, 60);
    shown->PrintOptions()->Header = QStringLiteral("Shop #PAGE");
    shown->Print();
    EXPECT_EQ(Info(QStringLiteral("Title")), QStringLiteral("Diagram for shopdb"));
    const QStringList pages = Pages();
    ASSERT_EQ(pages.size(), 3);
    const QString names[] = {QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Shop %1").arg(i + 1))) << pages[i].toStdString();
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1 of 3").arg(i + 1)));
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(pages[i].contains(names[j]), i == j) << names[j].toStdString();
    }
}

TEST_F(DiagramPrint, RangeSelectionAndFittingChooseWhatIsPrinted)
{
    TvQDTable *alpha = Add(QStringLiteral("alpha"), 60, 60);
    Add(QStringLiteral("bravo"), 1000, 60);
    TvQDTable *charlie = Add(QStringLiteral("charlie"), 1900, 60);
    TvQDPrintOptions &o = *shown->PrintOptions();

    // PageTo is still 0, which means up to the last page. The footers keep the numbers of the
    // whole diagram, so the first sheet printed says "Page 2 of 3".
    o.PageFrom = 2;
    shown->Print();
    QStringList pages = Pages();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 2 of 3")) && pages[0].contains(QStringLiteral("bravo")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 3 of 3")) && pages[1].contains(QStringLiteral("charlie")));
    o.PageTo = 2;
    shown->Print();
    EXPECT_EQ(Pages().size(), 1);
    // The diagram has three pages, so a range from 4 is empty. This ends quietly, without an
    // exception, unlike the failures tested further down.
    o.PageFrom = 4;
    o.PageTo = 0;
    shown->Print();
    EXPECT_FALSE(QFile::exists(file)) << "no page lies in the range: nothing is printed";
    o.PageFrom = 0;

    o.SelectedOnly = true;
    // A new box comes selected.
    shown->ClearSelection();
    shown->Print();
    EXPECT_EQ(Pages().size(), 3) << "nothing selected: every box";
    // Both the flag of each box and the work area's list are set here, which keeps the two in
    // step.
    alpha->SetSelected(true);
    charlie->SetSelected(true);
    shown->Selection = {alpha, charlie};
    shown->Print();
    // The pages are joined because the bounds still span the gap where the unselected box stands.
    // The check is about which boxes appear, not on how many sheets.
    const QString all = Pages().join(QStringLiteral("\n"));
    EXPECT_TRUE(all.contains(QStringLiteral("alpha")) && all.contains(QStringLiteral("charlie")));
    EXPECT_FALSE(all.contains(QStringLiteral("bravo")));
    o.SelectedOnly = false;

    // The page counts are left at their default of 1 x 1, so the diagram that took three sheets
    // has to shrink onto one.
    o.FitToPages = true;
    shown->Print();
    pages = Pages();
    ASSERT_EQ(pages.size(), 1);
    for (const char *name : {"alpha", "bravo", "charlie", "Page 1 of 1"})
        EXPECT_TRUE(pages[0].contains(QLatin1String(name))) << name;
}

TEST_F(DiagramPrint, AtFullSizeAUnitIsAScreenPixel)
{
    // A3 landscape: one page holds both boxes, 960 units (10 inches on a 96 dpi screen) apart.
    pageSize = QPageSize(QPageSize::A3);
    orientation = QPageLayout::Landscape;
    // The bounds start at 50, and an A3 sheet on its side leaves 410 mm, about 1550 units. The
    // second box at 1060 therefore still falls on the first page, and both positions can be
    // compared in one coordinate system.
    Add(QStringLiteral("west"), 100, 100);
    Add(QStringLiteral("east"), 1060, 100);
    shown->Print();
    ASSERT_EQ(Pages().size(), 1);
    const QPointF west = WordAt(QStringLiteral("west"));
    const QPointF east = WordAt(QStringLiteral("east"));
    ASSERT_GE(west.x(), 0);
    ASSERT_GE(east.x(), 0);
    // 960 units at 96 to the inch are 10 inches, or 720 points. An error of one percent in the
    // ratio would move the box by 7 points, well outside the tolerance.
    EXPECT_NEAR(east.x() - west.x(), 720, 1.0);
    EXPECT_NEAR(east.y(), west.y(), 0.5);
    // The left margin, plus the 50 units before the first box at three quarters of a point each.
    EXPECT_NEAR(west.x(), 5 / 25.4 * 72 + 50 * 0.75, 6);
}

TEST_F(DiagramPrint, NoBoxesPrintOnePageWithHeaderAndFooter)
{
    shown->PrintOptions()->Header = QStringLiteral("Empty diagram");
    shown->Print();
    EXPECT_EQ(Info(QStringLiteral("Pages")), QStringLiteral("1"));
    const QStringList pages = Pages();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Empty diagram")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1 of 1")));
}

TEST_F(DiagramPrint, FailuresLeaveNoFileAndRestoreTheWorkArea)
{
    Add(QStringLiteral("alpha"), 60, 60);
    auto *witness = new WitnessLine(shown.wa);
    shown->Links << witness;
    shown->SetColor(clYellow);

    // A run that succeeds comes first. It shows that the flag and the colour really are switched
    // while printing, without which finding them restored after a failure would mean little.
    shown->Print();
    EXPECT_TRUE(witness->printing);
    EXPECT_EQ(witness->color, clWhite) << "printed on white";
    EXPECT_FALSE(shown->Printing);
    EXPECT_EQ(shown->GetColor(), clYellow);

    // The good run left this true. Cleared, it shows whether the failing run gets as far as
    // painting a link for the printer.
    witness->printing = false;
    outputFile = dir.filePath(QStringLiteral("missing/folder/diagram.pdf"));
    try {
        shown->Print();
        ADD_FAILURE() << "a printer that cannot begin must fail";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot print: the folder \"%1\" does not exist.")
                                   .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("missing/folder")))));
    }
    EXPECT_FALSE(witness->printing);
    EXPECT_FALSE(shown->Printing);
    EXPECT_EQ(shown->GetColor(), clYellow);

    // With no fixed name the hook goes back to numbered files, whose folder exists, so the next
    // failure can only come from the margins.
    outputFile.clear();
    // 105 + 105 mm is exactly the 210 mm of an A4 sheet in portrait, which leaves a width of zero.
    shown->PrintOptions()->LeftMargin = 105;
    shown->PrintOptions()->RightMargin = 105;
    try {
        shown->Print();
        ADD_FAILURE() << "margins wider than the page must fail";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The margins leave no room on the page"));
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(shown->Printing);
}

// ---- the page bounds on the window ----

TEST(DiagramPageBounds, DashedWhiteLinesLieOverTheBackgroundAndUnderTheBoxes)
{
    TvQDMemorySchema schema;
    ShownWorkArea shown(700, 500);
    shown->SetDatabase(&schema);
    schema.AddTable(QStringLiteral("t"), {{QStringLiteral("id"), QStringLiteral("int(11)"), true}});
    TvQDTable *box = shown->AddTable(QStringLiteral("t"));
    box->SetLeft(60);
    box->SetTop(60);
    shown->SetColor(clNavy);
    TvQDPrintOptions &o = *shown->PrintOptions();
    // At ten times the size a page covers only a tenth of the units, about 75 across on A4. That
    // brings a page edge into this small diagram, where it crosses the box.
    o.Scale = 1000;
    const QRect bounds = DiagramPrintBounds(shown->Tables);
    const QList<QLine> lines = PageBoundLines(
        o, bounds, TvQDPrinterPage::FromLayout(SessionPrinter().pageLayout(), SessionPrinter().resolution()), ScreenDpiX(),
        ScreenDpiY());
    ASSERT_GE(lines.size(), 2);
    // The first line is the left edge of the bounds, so the second is the first page edge inside.
    // If no vertical followed, the second would be the top horizontal, which starts at
    // bounds.left() and fails the check below.
    const int x = lines[1].x1();
    ASSERT_GT(x, bounds.left());

    // Taken while the bounds are still off, as the reference for the pixels inside the box.
    const QImage plain = shown->viewport()->grab().toImage();
    o.ShowPageBounds = true;
    shown->viewport()->repaint();
    const QImage marked = shown->viewport()->grab().toImage();
    KeepGrab(marked, QStringLiteral("diagram-page-bounds.png"));

    const QColor white(Qt::white);
    const QColor navy = ColorToQColor(clNavy);
    int whiteBelow = 0, navyBelow = 0, changedInBox = 0;
    const QRect boxRect = box->GetBounds();
    // Walks down the page edge one pixel at a time, using diagram units as image pixels. Rows
    // inside the box must look as they did before. The others are counted by colour; as the bounds
    // reach 50 units above the box and end at its lower edge, these are the rows above it.
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        if (boxRect.contains(x, y)) {
            changedInBox += marked.pixelColor(x, y) != plain.pixelColor(x, y);
            continue;
        }
        whiteBelow += marked.pixelColor(x, y) == white;
        navyBelow += marked.pixelColor(x, y) == navy;
    }
    EXPECT_GT(whiteBelow, 5);
    EXPECT_GT(navyBelow, 5) << "dashed: background between the dashes";
    EXPECT_EQ(changedInBox, 0) << "the box lies over the line";
    // Two rows down from the top, so that the horizontal line along the upper edge of the bounds
    // is not hit.
    EXPECT_EQ(marked.pixelColor(x + 1, bounds.top() + 2), navy) << "one pixel wide";
}

// ---- the print setup dialog ----

namespace {

// Builds the dialog and fills it without running it modally, so a test can look at the controls
// directly. The caller owns it.
std::unique_ptr<TfmVisualPrintSetup> Dialog(const TvQDPrintOptions &Options)
{
    std::unique_ptr<TfmVisualPrintSetup> f(CreateForm<TfmVisualPrintSetup>());
    f->LoadOptions(Options);
    return f;
}

bool Same(const TvQDPrintOptions &A, const TvQDPrintOptions &B)
{
    // Compares field by field through std::tie. A new option has to be added to both lists, in the
    // same place, or the tests on Cancel and OK will not notice when it is lost.
    return std::tie(A.LeftMargin, A.RightMargin, A.TopMargin, A.BottomMargin, A.Scale, A.PagesHorz, A.PagesVert,
                    A.Header, A.Footer, A.HeaderFormat, A.FooterFormat, A.PageFrom, A.PageTo, A.SelectedOnly,
                    A.AllPages, A.FitToPages, A.ShowPageBounds) ==
           std::tie(B.LeftMargin, B.RightMargin, B.TopMargin, B.BottomMargin, B.Scale, B.PagesHorz, B.PagesVert,
                    B.Header, B.Footer, B.HeaderFormat, B.FooterFormat, B.PageFrom, B.PageTo, B.SelectedOnly,
                    B.AllPages, B.FitToPages, B.ShowPageBounds);
}

// Changes every control of the dialog away from the defaults.
void ChangeEverything(TfmVisualPrintSetup *f)
{
    f->chShowBounds->setChecked(true);
    QTest::mouseClick(f->raArrange, Qt::LeftButton);
    // The click above has disabled this field, but setValue works on a disabled spin box too. The
    // scale is still saved, so 150 is expected along with fitting.
    f->edZoom->setValue(150);
    f->edPagesHorz->setValue(3);
    f->edPagesVert->setValue(2);
    f->chSelOnly->setChecked(true);
    QTest::mouseClick(f->raPages, Qt::LeftButton);
    f->edPageFrom->setValue(2);
    f->edPageTo->setValue(5);
    f->edTopMargin->setValue(11);
    f->edBottomMargin->setValue(12);
    f->edLeftMargin->setValue(13);
    f->edRightMargin->setValue(14);
    f->mmPageHeader->setPlainText(QStringLiteral("Top #DATE"));
    f->mmPageFooter->setPlainText(QStringLiteral("#PAGE/#PCOUNT"));
    QTest::mouseClick(f->raRightAl_Header, Qt::LeftButton);
    QTest::mouseClick(f->raLeftAl_Footer, Qt::LeftButton);
}

} // namespace

TEST(DiagramPrintSetup, LoadsTheDefaultsWithCentredTexts)
{
    auto f = Dialog(TvQDPrintOptions());
    f->show();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Print setup"));
    EXPECT_EQ(f->Pages->currentWidget(), f->tsPrinter);
    EXPECT_EQ(f->Pages->count(), 2);
    EXPECT_TRUE(f->raCenterAl_Header->isChecked());
    EXPECT_TRUE(f->raCenterAl_Footer->isChecked());
    EXPECT_EQ(f->mmPageHeader->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(f->mmPageFooter->toPlainText(), QStringLiteral("Page #PAGE of #PCOUNT"));
    EXPECT_TRUE(f->raZoom->isChecked());
    EXPECT_TRUE(f->edZoom->isEnabled());
    EXPECT_FALSE(f->edPagesHorz->isEnabled());
    EXPECT_TRUE(f->raAll->isChecked());
    EXPECT_FALSE(f->edPageFrom->isEnabled());
    EXPECT_EQ(f->edBottomMargin->value(), 10);
    EXPECT_TRUE(f->paPrinterName->text().startsWith(QStringLiteral("Name: ")));
    EXPECT_TRUE(f->paDriver->text().startsWith(QStringLiteral("Driver: ")));
    EXPECT_TRUE(f->paPort->text().startsWith(QStringLiteral("Port: ")));
    // A QSpinBox stops at 99 unless told otherwise and would quietly cut larger values. The loop
    // goes through the children, so it also covers fields added later.
    for (QSpinBox *e : f->findChildren<QSpinBox *>())
        EXPECT_EQ(e->maximum(), 1000) << e->objectName().toStdString();
    // A scale or a page count of 0 would leave nothing to print.
    for (QSpinBox *e : {f->edZoom, f->edPagesHorz, f->edPagesVert}) {
        e->setValue(0);
        EXPECT_EQ(e->value(), 1) << e->objectName().toStdString();
    }
    KeepGrab(f->grab().toImage(), QStringLiteral("print-setup-printer.png"));
    f->Pages->setCurrentIndex(1);
    KeepGrab(f->grab().toImage(), QStringLiteral("print-setup-page.png"));
}

TEST(DiagramPrintSetup, ChoicesEnableTheirFieldsAndAlignTheMemos)
{
    auto f = Dialog(TvQDPrintOptions());
    f->show();
    QTest::mouseClick(f->raArrange, Qt::LeftButton);
    EXPECT_FALSE(f->edZoom->isEnabled());
    EXPECT_FALSE(f->laPercent->isEnabled());
    // The list mixes spin boxes and labels, so its element type has to be spelled out; a plain
    // braced list could not deduce one.
    for (QWidget *w : std::initializer_list<QWidget *>{f->edPagesHorz, f->laPagesHorz, f->edPagesVert, f->laPagesVert})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(f->raPages, Qt::LeftButton);
    EXPECT_TRUE(f->edPageFrom->isEnabled() && f->laTo->isEnabled() && f->edPageTo->isEnabled());
    QTest::mouseClick(f->raAll, Qt::LeftButton);
    EXPECT_FALSE(f->edPageTo->isEnabled());

    f->Pages->setCurrentIndex(1);
    struct Case {
        QRadioButton *header, *footer;
        int format;
        Qt::Alignment alignment;
    };
    // Left, right and centre stand for 24, 26 and 25 in the options. Centre comes last because the
    // dialog starts with it: only after another choice does clicking it change anything.
    for (const Case &c : {Case{f->raLeftAl_Header, f->raLeftAl_Footer, 24, Qt::AlignLeft},
                          Case{f->raRightAl_Header, f->raRightAl_Footer, 26, Qt::AlignRight},
                          Case{f->raCenterAl_Header, f->raCenterAl_Footer, 25, Qt::AlignHCenter}}) {
        QTest::mouseClick(c.header, Qt::LeftButton);
        QTest::mouseClick(c.footer, Qt::LeftButton);
        // The header is checked through the default option of its document and the footer through
        // the alignment of its current paragraph, so both ways of asking must agree with the
        // button.
        EXPECT_EQ(f->mmPageHeader->document()->defaultTextOption().alignment(), c.alignment);
        EXPECT_EQ(f->mmPageFooter->alignment(), c.alignment);
        TvQDPrintOptions o;
        f->SaveOptions(o);
        EXPECT_EQ(o.HeaderFormat, c.format);
        EXPECT_EQ(o.FooterFormat, c.format);
    }
}

TEST(DiagramPrintSetup, CancelKeepsTheOptionsAndOkWritesEveryField)
{
    TvQDPrintOptions options;
    // A value that differs from the default, so that a Cancel which reset the options would be
    // noticed too.
    options.Header = QStringLiteral("kept");
    const TvQDPrintOptions before = options;
    // The first function works the dialog while the second is blocked inside it; the result is
    // what the second returns. The first must therefore close the dialog, or the call would not
    // come back.
    const bool cancelled = modaldriver::WhileModal<TfmVisualPrintSetup>(
        [](TfmVisualPrintSetup *f) {
            ChangeEverything(f);
            QTest::mouseClick(f->buCancel, Qt::LeftButton);
        },
        [&] { return ShowPrintSetupDialog(options); });
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(Same(options, before));

    // Starts from the same options, which Cancel has just been shown to leave alone. The expected
    // values below are written out by hand and not taken from SaveOptions, which would only
    // compare the dialog with itself.
    const bool confirmed = modaldriver::WhileModal<TfmVisualPrintSetup>(
        [](TfmVisualPrintSetup *f) {
            ChangeEverything(f);
            QTest::mouseClick(f->buOK, Qt::LeftButton);
        },
        [&] { return ShowPrintSetupDialog(options); });
    EXPECT_TRUE(confirmed);
    TvQDPrintOptions expected;
    expected.ShowPageBounds = true;
    expected.FitToPages = true;
    expected.Scale = 150;
    expected.PagesHorz = 3;
    expected.PagesVert = 2;
    expected.SelectedOnly = true;
    expected.AllPages = false;
    expected.PageFrom = 2;
    expected.PageTo = 5;
    expected.TopMargin = 11;
    expected.BottomMargin = 12;
    expected.LeftMargin = 13;
    expected.RightMargin = 14;
    expected.Header = QStringLiteral("Top #DATE");
    expected.Footer = QStringLiteral("#PAGE/#PCOUNT");
    expected.HeaderFormat = 26;
    expected.FooterFormat = 24;
    EXPECT_TRUE(Same(options, expected));

    // Loaded again, the dialog shows what was written.
    auto f = Dialog(options);
    EXPECT_TRUE(f->raArrange->isChecked() && f->raPages->isChecked() && f->raRightAl_Header->isChecked() &&
                f->raLeftAl_Footer->isChecked() && f->chShowBounds->isChecked());
}

TEST(DiagramPrintSetup, OkIsRefusedWhileTheMarginsLeaveNoRoom)
{
    TvQDPrintOptions options;
    QString message;
    bool stillOpen = false;
    const bool result = modaldriver::WhileModal<TfmVisualPrintSetup>(
        [&](TfmVisualPrintSetup *f) {
            // The largest value the field takes, a whole metre, which is wider than the sheet.
            f->edLeftMargin->setValue(1000);
            // Has to be set up before the click, because the click is what brings the message up.
            // Closing the box with done() lets the dialog carry on.
            modaldriver::OnNextModal<TMessageForm>([&](TMessageForm *box) {
                for (QLabel *l : box->findChildren<QLabel *>())
                    message += l->text();
                box->done(mrOk);
            });
            QTest::mouseClick(f->buOK, Qt::LeftButton);
            // The button's result is looked at once the click has returned.
            EXPECT_TRUE(modaldriver::WaitUntil([&] { return !message.isEmpty(); }));
            // Gives the dialog time to close, if it were going to, before its visibility is read.
            QTest::qWait(10);
            stillOpen = f->isVisible();
            // With a margin that fits, the same button now closes the dialog, so one session
            // covers both the refusal and the recovery.
            f->edLeftMargin->setValue(20);
            QTest::mouseClick(f->buOK, Qt::LeftButton);
        },
        [&] { return ShowPrintSetupDialog(options); });
    EXPECT_TRUE(message.contains(QStringLiteral("The margins leave no room on the page"))) << message.toStdString();
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(result);
    EXPECT_EQ(options.LeftMargin, 20);
}

TEST(DiagramPrintSetup, ChoosingAPrinterShowsItAndCancelStillKeepsTheOptions)
{
    QTemporaryDir dir;
    QPrinter chosen(QPrinter::HighResolution);
    chosen.setOutputFormat(QPrinter::PdfFormat);
    chosen.setOutputFileName(dir.filePath(QStringLiteral("chosen.pdf")));
    // The hook hands out the address of a local printer, so it has to be put back before this
    // function ends.
    const TPrinterHook previous = SetPrinterHook([&](QWidget *, const TPreparedReport &) { return &chosen; });
    TvQDPrintOptions options;
    QString shownName;
    modaldriver::WhileModal<TfmVisualPrintSetup>(
        [&](TfmVisualPrintSetup *f) {
            f->edZoom->setValue(300);
            QTest::mouseClick(f->buChoose, Qt::LeftButton);
            shownName = f->paPrinterName->text();
            QTest::mouseClick(f->buCancel, Qt::LeftButton);
        },
        [&] { return ShowPrintSetupDialog(options); });
    SetPrinterHook(previous);
    // A printer that writes to a file is shown by its output file name. The text is read while the
    // dialog is still open, so the panel must have changed as part of the click.
    EXPECT_EQ(shownName, QStringLiteral("Name: ") + chosen.outputFileName());
    EXPECT_EQ(options.Scale, 100);
}

TEST(DiagramPrintSetup, WithoutAPrinterThePanelsSaySo)
{
    // A QPrinter made without a name takes the default printer of the system if there is one, and
    // the panels would then show that instead.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    QPrinter none(QPrinter::HighResolution);
    const TPrinterHook previous = SetPrinterHook([&](QWidget *, const TPreparedReport &) { return &none; });
    TvQDPrintOptions options;
    QStringList panels;
    modaldriver::WhileModal<TfmVisualPrintSetup>(
        [&](TfmVisualPrintSetup *f) {
            QTest::mouseClick(f->buChoose, Qt::LeftButton);
            panels << f->paPrinterName->text() << f->paDriver->text() << f->paPort->text();
            QTest::mouseClick(f->buCancel, Qt::LeftButton);
        },
        [&] { return ShowPrintSetupDialog(options); });
    SetPrinterHook(previous);
    EXPECT_EQ(panels, QStringList({"Name: No printer is installed", "Driver: (none)", "Port: (none)"}));
}

TEST(DiagramPrintSetup, TheWorkAreaRepaintsAfterOk)
{
    ShownWorkArea shown(300, 200);
    shown->PrintOptions()->Scale = 70;
    auto *witness = new WitnessLine(shown.wa);
    shown->Links << witness;
    // Lets the first paint of the window pass. Otherwise it could come after the reset below and
    // be mistaken for the repaint under test.
    QTest::qWait(20);
    witness->color = 0;
    const bool ok = modaldriver::WhileModal<TfmVisualPrintSetup>(
        [](TfmVisualPrintSetup *f) {
            // The dialog must have been loaded from the work area's own options; the default scale
            // would show 100.
            EXPECT_EQ(f->edZoom->value(), 70);
            f->chShowBounds->setChecked(true);
            QTest::mouseClick(f->buOK, Qt::LeftButton);
        },
        [&] { return shown->PrintSetup(); });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(shown->PrintOptions()->ShowPageBounds);
    // No events are processed between the return of PrintSetup and this line, so a repaint that
    // was merely queued at that point would not have run yet.
    EXPECT_EQ(witness->color, shown->GetColor()) << "painted again at once";
}
