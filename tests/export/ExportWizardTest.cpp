// The export wizard window: its entry points, the targets and the pages they allow, the HTML
// component behind the option pages, and the settings files with the files they refuse.
#include "editors/FieldsAddFr.h"
#include "export/ExportF.h"
#include "export/ExportXLSPage.h"
#include "export/ZorbexHTML.h"
#include "export/ZorbexHTMLTemplates.h"
#include "export/ZorbexLaTeX.h"
#include "export/ZorbexCodePage.h"
#include "export/ZorbexRTF.h"
#include "kit/MyDualList.h"
#include "kit/SoGrids.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "platform/db/DbField.h"
#include "platform/db/DbMemDataSet.h"
#include "platform/ini/IniFile.h"
#include "shell/RegControls.h"
#include "tests/kit/ModalDriver.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty string, just as an empty file does; callers that
// depend on the file being there test for it themselves.
QString ReadText(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The bytes go out untranslated, since the text flag is not set: carriage returns and NUL bytes
// reach the loader exactly as the test wrote them. Truncating lets a test reuse one path for
// several inputs. ASSERT_TRUE needs a void function, and on failure it leaves this helper alone,
// not the calling test.
void WriteBytes(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

// Fixture shared by the wizard tests. gtest builds a new one for each test, so folder and records
// start fresh. The windows are locals of the test bodies and hold on to the data set by pointer;
// they are gone before the members they use are destroyed.
class ExportWizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // folder that was never created.
        ASSERT_TRUE(dir.isValid());
        // The order of these definitions is the order the tests expect in the field list and in
        // the rows of the caption grid. Adding or moving a field shifts the row numbers used
        // further down.
        data.AddFieldDef(QStringLiteral("CustNo"), DbFieldType::Integer);
        data.AddFieldDef(QStringLiteral("Name"), DbFieldType::String, 20);
        data.AddFieldDef(QStringLiteral("Hidden"), DbFieldType::String, 10);
        data.AddFieldDef(QStringLiteral("Amount"), DbFieldType::Float);
        data.AddFieldDef(QStringLiteral("Stamp"), DbFieldType::DateTime);
        // Names the settings file's grammar cannot carry as they stand.
        for (const char *name : {"a=b", ";x", "line\nbreak", "%41"})
            data.AddFieldDef(QString::fromUtf8(name), DbFieldType::String, 8);
        data.Open();
        // Nine fields are defined and eight stay visible. The hidden one sits in the middle on
        // purpose: a list that forgot to skip it would push Amount, Stamp and the odd names down
        // by one.
        data.FindField(QStringLiteral("Hidden"))->SetVisible(false);
        // Three records: 0 and "n0", 1 and "n1", 2 and "n2". The count of three is the ceiling
        // that the record limits are tested against, for instance when a file asks for 999.
        for (int i = 0; i < 3; ++i)
            data.AppendRecord({i, QStringLiteral("n%1").arg(i)});
    }
    // The hooks outlive a single window, and the tests put lambdas there that capture their own
    // locals by reference. Clearing them here, which also happens after a failed assertion, keeps
    // the next test from calling into variables that no longer exist.
    void TearDown() override { ExportWizardHooks() = {}; }

    // Opens a window on the shared data set with the temporary folder as its export folder. The
    // caller owns the window, and several may be open on the same data at once. It is shown
    // because some tests read visibility and geometry.
    std::unique_ptr<TfmExport> Open(const QString &Title = QStringLiteral("orders"))
    {
        auto form = PrepareExportDataSet(&data, Title, dir.path(), data.RecordCount());
        form->show();
        return form;
    }

    // Gives a name inside the temporary folder, which QTemporaryDir deletes with its content when
    // the fixture goes.
    QString Path(const char *Name) const { return dir.filePath(QLatin1String(Name)); }

    // Saves Form, loads the file into a fresh window and saves that: the two files are equal when
    // everything the file holds came back.
    std::unique_ptr<TfmExport> RoundTrip(TfmExport &Form, const char *Name)
    {
        const QString first = Path(Name);
        Form.SaveExportTemplateFile(first);
        // The second window starts from its defaults, so a value the loader drops shows up as a
        // default in the second save and the two files differ. Loading back into the same window
        // would hide that.
        auto fresh = Open();
        fresh->LoadExportTemplateFile(first);
        const QString second = first + QStringLiteral(".again");
        fresh->SaveExportTemplateFile(second);
        // Comparing line by line instead of as one string lets the failure name the line and show
        // both versions of it.
        const QStringList a = ReadText(first).split(QLatin1Char('\n')), b = ReadText(second).split(QLatin1Char('\n'));
        // Runs to the end of the longer file. QStringList::value gives an empty string past the
        // end, so a surplus line with text in it counts as a difference too.
        for (int i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) {
                ADD_FAILURE() << Name << " line " << i << ": saved " << a.value(i).toStdString() << ", again "
                              << b.value(i).toStdString();
                // One line too many or too few shifts everything after it, so only the first
                // difference is reported.
                break;
            }
        // The reloaded window goes back to the caller, which checks single values. Equal files
        // alone would not reveal a setting that was missing from both.
        return fresh;
    }

    QTemporaryDir dir;
    DbMemDataSet data;
};

// Checks what a window proposes before the user touches it: a file name made of folder, title and
// the extension of the initial Excel target, and a record count that is both the value and the
// upper limit.
TEST_F(ExportWizard, DataSetEntryProposesTheFileInTheFolderAndListsVisibleFields)
{
    auto form = Open();
    EXPECT_EQ(form->Settings().FileName, dir.path() + QStringLiteral("/orders.xls"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Export Data from orders"));
    EXPECT_EQ(form->Settings().ExportRecCount, 3);
    EXPECT_EQ(form->ExportPages()->edExportRecCount->maximum(), 3);
    EXPECT_EQ(form->AvailableFields(), (QStringList{QStringLiteral("CustNo"), QStringLiteral("Name"),
                                                    QStringLiteral("Amount"), QStringLiteral("Stamp"),
                                                    QStringLiteral("a=b"), QStringLiteral(";x"),
                                                    QStringLiteral("line\nbreak"), QStringLiteral("%41")}));
    // Its size comes from its fonts (OpensLargeEnoughForEveryTabAndKeepsTheUsersSize).
    EXPECT_EQ(HelpContextOf(form.get()), 620);

    // A folder of blanks counts as no folder, and an empty title drops the "from" part of the
    // caption. The window after this one does the same with an empty folder but keeps its title,
    // so the default folder shows up in the proposed file name.
    auto untitled = PrepareExportDataSet(&data, QString(), QStringLiteral("  "), 3);
    EXPECT_EQ(untitled->windowTitle(), QStringLiteral("Export Data"));
    EXPECT_EQ(untitled->ExportFolder(), DefaultExportFolder());
    auto noFolder = PrepareExportDataSet(&data, QStringLiteral("orders"), QString(), 3);
    EXPECT_EQ(noFolder->Settings().FileName, DefaultExportFolder() + QStringLiteral("/orders.xls"));
}

// At its opening size every tab of every target shows whole, with no scroll arrow, at the
// environment's font and at a larger one; a size the user gave it is kept for the next window.
TEST_F(ExportWizard, OpensLargeEnoughForEveryTabAndKeepsTheUsersSize)
{
    auto form = Open();
    // Tab rectangles and the width of the bar are measured below, so the window has to be on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Zero stands for leaving the environment's font alone; 12 is set as a point size on the same
    // open window.
    for (const int points : {0, 12}) {
        SCOPED_TRACE(points);
        if (points > 0) {
            QFont font = form->font();
            font.setPointSize(points);
            form->setFont(font);
            // The fit is asked for explicitly after the font change, so the measurements below do
            // not depend on when the window would notice the new font.
            form->FitToTabs();
        }
        for (int target = 0; target < kExportTargetCount; ++target) {
            // Access is a target number without a usable export: its button is hidden and settings
            // files naming it are refused, so the loops over targets pass over it.
            if (target == tgAccess)
                continue;
            form->SetExportType(target);
            // What the idle passes do: pages shown and hidden, the window fitted to their tabs.
            for (int pass = 0; pass < 2; ++pass) {
                // Updating can show or hide pages and resize the window, and the layout that
                // follows arrives as events. The second round measures the state after those have
                // been handled.
                form->UpdateControls();
                QApplication::processEvents();
            }
            QTabBar *bar = form->Pages->tabBar();
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i)) {
                    // The right edge of a tab must lie within the bar. Hidden tabs are left out
                    // because they take no part in the layout.
                    EXPECT_LE(bar->tabRect(i).right(), bar->width()) << target << " " << bar->tabText(i).toStdString();
                }
            // QTabBar builds its scroll arrows as tool button children and shows them when the
            // tabs do not fit, so a visible one means the window is too narrow.
            for (const QToolButton *arrow : bar->findChildren<QToolButton *>())
                EXPECT_FALSE(arrow->isVisible()) << target;
        }
    }
    form->close();

    auto first = Open();
    // The new size is relative to whatever size this window opened with, because the window closed
    // just above may already have left a kept size behind.
    first->resize(first->width() + 120, first->height() + 60);
    // Read back after the resize, not computed, so that the comparison uses the size the window
    // really took.
    const QSize chosen = first->size();
    first->close();
    auto second = Open();
    EXPECT_EQ(second->size(), chosen);
    second->close();
}

// A size kept from a larger screen opens within this one, the frame wholly on it; a size the
// screen holds comes back as it was.
TEST_F(ExportWizard, AKeptSizeOpensWithinTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // least is the smallest size the window accepts; natural is the size it opens with when the
    // kept size is too small to matter.
    QSize least, natural;
    {
        auto form = Open();
        least = form->minimumSize();
        // Closing at the minimum leaves a small kept size. The next window then opens at what its
        // fonts and tabs need, whatever earlier windows left behind.
        form->resize(least);
        form->close();
    }
    {
        // The size its fonts and tabs give it.
        auto form = Open();
        natural = form->size();
        form->close();
    }
    // The expected size below is never under natural, so on a smaller screen the window could not
    // lie wholly within it. The precondition is stated here so that such a screen gives a clear
    // message.
    ASSERT_TRUE(area.width() >= natural.width() && area.height() >= natural.height()) << "the screen holds the window";
    // Three kinds of kept size: too large both ways, too tall only, and slightly over natural,
    // which a roomy screen returns unchanged.
    const QSize cases[] = {area.size() + QSize(300, 150), {natural.width(), area.height() + 60}, natural + QSize(20, 10)};
    for (const QSize &kept : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(kept.width()).arg(kept.height()).toStdString());
        {
            auto form = Open();
            form->resize(kept);
            form->close();
        }
        auto form = Open();
        // The screen holds the frame too.
        const QSize frame = form->frameGeometry().size() - form->size();
        // First cut to the screen less the frame, then raised to natural where it falls below.
        // With an area of 1920x1080 and a frame of 2x30, a kept 2220x1230 becomes 1918x1050.
        EXPECT_EQ(form->size(), kept.boundedTo(area.size() - frame).expandedTo(natural));
        EXPECT_TRUE(area.contains(form->frameGeometry()))
            << form->frameGeometry().x() << "," << form->frameGeometry().y() << " " << form->frameGeometry().width()
            << "x" << form->frameGeometry().height();
        // The kept size outlasts the window, so it is put back to the minimum before the next case
        // or test opens one.
        form->resize(least);
        form->close();
    }
}

TEST_F(ExportWizard, FileNamesAreJoinedToTheExportFolderUnlessAbsolute)
{
    auto form = Open();
    const QString folder = dir.path();
    // A leading slash makes a name absolute. A backslash is an ordinary character here and does
    // not separate folders, and an empty name stays empty instead of turning into the folder
    // itself.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("sub/a.csv"), folder + QStringLiteral("/sub/a.csv")},
        {QStringLiteral("/data/x.csv"), QStringLiteral("/data/x.csv")},
        {QStringLiteral("a\\b.csv"), folder + QStringLiteral("/a\\b.csv")},
        {QString(), QString()},
    };
    for (const auto &[name, expanded] : cases)
        EXPECT_EQ(form->ExpandFileName(name), expanded) << name.toStdString();
    // A folder given with a trailing slash must not lead to a doubled slash in the joined name.
    form->SetExportFolder(folder + QLatin1Char('/'));
    EXPECT_EQ(form->ExpandFileName(QStringLiteral("a.csv")), folder + QStringLiteral("/a.csv"));
}

// The source here is a tree widget whose rows are copied into a data set the window provides. The
// headers become field names, and field widths follow the longest text in a column.
TEST_F(ExportWizard, TreeListEntryCopiesTopLevelRowsWhole)
{
    QTreeWidget tree;
    tree.setHeaderLabels({QStringLiteral("Variable_name"), QStringLiteral("Value"), QStringLiteral("Comment")});
    // 300 characters are well past the width of an ordinary column, so a fixed field length would
    // cut this value short.
    const QString longValue(300, QLatin1Char('v'));
    for (int i = 0; i < 5; ++i) {
        auto *node = new QTreeWidgetItem(&tree, {QStringLiteral("var%1").arg(i), i == 2 ? longValue : QString::number(i),
                                                 QString()});
        // Child rows that must not be copied: with them the table would hold ten records, not
        // five.
        new QTreeWidgetItem(node, {QStringLiteral("child"), QStringLiteral("x"), QStringLiteral("y")});
    }
    auto form = PrepareExportTreeList(&tree, 5, QStringLiteral("t1_indices"), QStringLiteral("Export indices from [t1]"));
    DbDataSet *table = form->SourceDataSet();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->RecordCount(), 5);
    EXPECT_EQ(table->FieldCount(), 3);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Value")).DisplayWidth(), 300);
    // The Comment column is empty in all top-level rows, so its width is the floor of 32 and not
    // zero.
    EXPECT_EQ(table->FieldByName(QStringLiteral("Comment")).DisplayWidth(), 32);
    // Record numbers start at one, so record 3 is the row built with i equal to 2, the one with
    // the long value.
    table->SetRecNo(3);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Value")).AsString(), longValue);
    EXPECT_EQ(form->AvailableFields(),
              (QStringList{QStringLiteral("Variable_name"), QStringLiteral("Value"), QStringLiteral("Comment")}));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Export indices from [t1]"));
    EXPECT_EQ(form->Settings().FileName, DefaultExportFolder() + QStringLiteral("/t1_indices.xls"));
    EXPECT_EQ(form->Settings().ExportRecCount, 5);
}

TEST_F(ExportWizard, TargetsChangeExtensionFilterAndFileEdit)
{
    auto form = Open();
    TExportPages &p = *form->ExportPages();
    const QString base = dir.path() + QStringLiteral("/orders");
    // isVisibleTo asks whether the button itself is hidden relative to the window, so the answer
    // does not depend on which tab is in front.
    EXPECT_FALSE(p.rgExportType->Button(tgAccess)->isVisibleTo(form.get()));

    // The order of the steps matters. The clipboard has no extension of its own and must leave the
    // .html name of the step before it as it is, with the file edit switched off; Excel then
    // replaces the extension and switches the edit back on.
    const struct {
        int Target;
        QString FileName, Filter;
        bool FileEdit;
    } steps[] = {
        {tgHTML, base + QStringLiteral(".html"), QStringLiteral("HTML files (*.html, *.htm)|*.html;*.htm"), true},
        {tgClipboard, base + QStringLiteral(".html"), QString(), false},
        {tgExcel, base + QStringLiteral(".xls"), QStringLiteral("Microsoft Excel files (*.xls)|*.xls"), true},
    };
    for (const auto &step : steps) {
        // Clicking the button takes the path a user takes, through the radio group, where other
        // tests call SetExportType directly.
        p.rgExportType->Button(step.Target)->click();
        EXPECT_EQ(form->Settings().ExportType, step.Target);
        EXPECT_EQ(form->Settings().FileName, step.FileName) << step.Target;
        EXPECT_EQ(p.edFileName->text(), step.FileName);
        EXPECT_EQ(p.edFileName->Filter, step.Filter);
        EXPECT_EQ(p.edFileName->isEnabled(), step.FileEdit);
    }
}

TEST_F(ExportWizard, PagesFollowTheTarget)
{
    auto form = Open();
    TExportPages &p = *form->ExportPages();
    // Visible pages by target: formats, header and footer, captions, and the option page.
    const struct {
        int Target;
        // A null Option means that none of the option pages may be visible. Word and RTF share one
        // option page, and so do text and CSV.
        bool Formats, HeaderFooter, Captions;
        QWidget *Option;
    } rows[] = {
        {tgExcel, true, true, true, p.tsXLSOptions},   {tgWord, true, true, true, p.tsRTFOptions},
        {tgRTF, true, true, true, p.tsRTFOptions},     {tgHTML, true, true, true, p.tsHTMLOptions},
        {tgPDF, true, true, true, p.tsPDFOptions},     {tgText, true, true, true, p.tsASCIIOptions},
        {tgCSV, true, true, true, p.tsASCIIOptions},   {tgDIF, true, true, true, nullptr},
        {tgSYLK, true, true, true, nullptr},           {tgLaTeX, true, true, true, nullptr},
        {tgXML, true, false, false, p.tsXMLOptions},   {tgDBF, false, false, false, nullptr},
        {tgClipboard, true, true, true, nullptr},
    };
    const auto visible = [&](QWidget *Page) { return form->Pages->isTabVisible(form->Pages->indexOf(Page)); };
    for (const auto &row : rows) {
        form->SetExportType(row.Target);
        SCOPED_TRACE(row.Target);
        EXPECT_TRUE(visible(p.tsExportType));
        EXPECT_TRUE(visible(form->tsFields));
        EXPECT_EQ(visible(p.tsFormats), row.Formats);
        EXPECT_EQ(visible(form->tsHeaderFooter), row.HeaderFooter);
        EXPECT_EQ(visible(p.tsCaptions), row.Captions);
        // A braced list in a range loop needs one common element type. The Excel page has a class
        // of its own, so it is cast to the plain widget type of the others.
        for (QWidget *option : {static_cast<QWidget *>(p.tsXLSOptions), p.tsRTFOptions, p.tsHTMLOptions,
                                p.tsPDFOptions, p.tsASCIIOptions, p.tsXMLOptions})
            EXPECT_EQ(visible(option), option == row.Option) << option->objectName().toStdString();
        // The rule for a page and its visibility are two separate functions; for these three pages
        // they have to agree for every target in the table.
        for (TExportPage page : {TExportPage::Formats, TExportPage::HeaderFooter, TExportPage::Captions})
            EXPECT_EQ(ExportPageAllowed(page, row.Target), ExportPageVisible(page, row.Target));
    }
    // A page the new target does not allow gives way to the first page.
    form->SetExportType(tgExcel);
    // Captions is brought to the front under Excel because DBF has no such page. Hiding the
    // current tab must lead to the first page and not to whichever neighbour the tab widget would
    // pick.
    form->Pages->setCurrentWidget(p.tsCaptions);
    form->SetExportType(tgDBF);
    EXPECT_EQ(form->Pages->currentWidget(), p.tsExportType);
    EXPECT_FALSE(ExportPageAllowed(TExportPage::Fields, tgAccess));
}

TEST_F(ExportWizard, StartStaysOffUntilTheRunIsThereAndNeedsAName)
{
    auto form = Open();
    form->UpdateControls();
    // A file name is already proposed at this point, so the missing StartExport hook is the one
    // thing that keeps the action off.
    EXPECT_FALSE(form->aStartExport->isEnabled());
    EXPECT_TRUE(form->ExportPages()->chShowFile->isEnabled());

    int runs = 0;
    ExportWizardHooks().StartExport = [&runs](TfmExport *) { ++runs; };
    // Setting the hook does not touch the window; the action takes its new state when
    // UpdateControls runs.
    form->UpdateControls();
    EXPECT_TRUE(form->aStartExport->isEnabled());
    QTest::mouseClick(form->buStart, Qt::LeftButton);
    EXPECT_EQ(runs, 1);

    // Blanks alone count as no name, which switches off both the start action and the option to
    // show the file.
    form->ExportPages()->edFileName->setText(QStringLiteral("   "));
    form->UpdateControls();
    EXPECT_FALSE(form->aStartExport->isEnabled());
    EXPECT_FALSE(form->ExportPages()->chShowFile->isEnabled());
    // The clipboard writes no file, so the run may start although the name is still blank.
    // Printing the file stays off. No separate update is called here: changing the target has to
    // refresh the action by itself.
    form->SetExportType(tgClipboard);
    EXPECT_TRUE(form->aStartExport->isEnabled());
    EXPECT_FALSE(form->ExportPages()->chPrintFile->isEnabled());
}

TEST_F(ExportWizard, MovingFieldsOrdersTheExcelItems)
{
    auto form = Open();
    TMyDualList *dual = form->frFields->dlFieldsList;
    // The fields are added in the reverse of their data set order. The Excel item list must follow
    // the order of the user's choice, so Name comes first and CustNo second.
    dual->AddItemByText(QStringLiteral("Name"));
    dual->AddItemByText(QStringLiteral("CustNo"));
    EXPECT_EQ(form->IncludedFields(), (QStringList{QStringLiteral("Name"), QStringLiteral("CustNo")}));
    QTreeWidget *items = form->ExportPages()->tsXLSOptions->lstXLSFields;
    EXPECT_EQ(items->topLevelItem(0)->text(0), QStringLiteral("Name"));
    EXPECT_EQ(items->topLevelItem(1)->text(0), QStringLiteral("CustNo"));
}

// Pins the values the components start with. Exports and files that leave a setting out fall back
// on them, so a changed default would show here first.
TEST_F(ExportWizard, StoredComponentValues)
{
    auto form = Open();
    EXPECT_EQ(form->LaTeXExp->Options()->CodePage(), kCodePageUtf8);
    EXPECT_EQ(form->RTFExp->Options()->HeaderFontRef().Size, 10);
    EXPECT_TRUE(form->RTFExp->Options()->HeaderFontRef().Style.contains(fsBold));
    EXPECT_EQ(form->HTMLExp->HTMLOptions()->TextFontRef().Size, 8);
    EXPECT_EQ(form->PDFOptions()->PageOptions.MarginRight, 41);
}

// ---- the HTML component behind the pages ----

TEST_F(ExportWizard, HtmlTemplateListAppliesTheComponentsTemplates)
{
    auto form = Open();
    TExportPages &p = *form->ExportPages();
    // Pairs the fields of a template record with the wizard's colours. The names differ between
    // the two: the table background of a template is the colour of the even rows, and the odd rows
    // have a field of their own.
    const auto expectColors = [&](THTMLTemplate Template) {
        const RHTMLTemplate *t = HTMLTemplateRecord(Template);
        const TExportHTMLColors &c = form->Settings().HTML.Colors;
        EXPECT_EQ(c.BackgroundColor, t->BackgroundColor);
        EXPECT_EQ(c.FontColor, t->FontColor);
        EXPECT_EQ(c.HeadBackgroundColor, t->HeadersRowBgColor);
        EXPECT_EQ(c.EvenRowBackgroundColor, t->TableBgColor);
        EXPECT_EQ(c.OddRowBackgroundColor, t->OddRowBgColor);
        EXPECT_EQ(c.DataFontColor, t->TableFontColor);
    };
    // A new window shows the Classic colours, and the template list works.
    EXPECT_EQ(p.cbTemplate->currentIndex(), int(htClassic));
    EXPECT_TRUE(p.buHTMLSaveTemplate->isEnabled());
    expectColors(htClassic);
    // Changing the index must reach both sides: the colours in the settings and the template
    // chosen in the HTML component.
    p.cbTemplate->setCurrentIndex(int(htGray));
    expectColors(htGray);
    EXPECT_EQ(form->HTMLExp->HTMLTemplate(), htGray);
}

TEST_F(ExportWizard, HtmlTemplateFilesCarryTheWizardsColours)
{
    auto form = Open();
    std::unique_ptr<IExportHTMLComponent> adapter = NewHTMLComponentAdapter(form->HTMLExp);
    // The colours are copied, two of them are changed and the whole set is written back, so the
    // file holds a mix that the untouched second window does not have.
    TExportHTMLColors colors = adapter->Colors();
    colors.LinkColor = 0x00123456;
    colors.OddRowBackgroundColor = 0x00ABCDEF;
    adapter->SetFontAndColors(QStringLiteral("Courier"), colors);
    const QString file = Path("mine.htf");
    adapter->SaveTemplate(file);

    auto other = Open();
    std::unique_ptr<IExportHTMLComponent> second = NewHTMLComponentAdapter(other->HTMLExp);
    // The second window must differ before the load; otherwise the equality after it would prove
    // nothing.
    EXPECT_NE(second->Colors(), colors);
    second->LoadTemplate(file);
    EXPECT_EQ(second->Colors(), colors);
    // The font name travels in the template file along with the colours and ends up in the
    // component's text font.
    EXPECT_EQ(other->HTMLExp->HTMLOptions()->TextFontRef().Name, QStringLiteral("Courier"));
}

// ---- settings files ----

TEST_F(ExportWizard, EveryTargetsSettingsComeBack)
{
    // For each target, values are set on the pages of all targets, then saved and reloaded. The
    // checks after the round trip look at the common settings first and then at what the target's
    // own section has to bring back.
    for (int target = 0; target < kExportTargetCount; ++target) {
        if (target == tgAccess)
            continue;
        SCOPED_TRACE(target);
        auto form = Open();
        TExportPages &p = *form->ExportPages();
        TExportSettings &s = form->Settings();
        form->SetExportType(target);
        p.Write(s.ShowFile, true);
        p.Write(s.GoToFirstRecord, false);
        p.Write(s.SkipRecCount, 2);
        // A limit the user sets (a written record value is only the proposed count).
        p.edExportRecCount->setValue(1);
        p.Write(s.AllowCaptions, false);
        p.Write(s.IntegerFormat, QStringLiteral("0000"));
        p.Write(s.NullString, QStringLiteral("<null>"));
        p.sgUserFormats->SetCells(2, 1, QStringLiteral("#,##0"));
        // Stamp goes before Name, against the data set order, so the check on the included fields
        // covers their order as well.
        form->frFields->dlFieldsList->AddItemByText(QStringLiteral("Stamp"));
        form->frFields->dlFieldsList->AddItemByText(QStringLiteral("Name"));
        form->mmHeader->setPlainText(QStringLiteral("top\nsecond"));
        form->mmFooter->setPlainText(QStringLiteral("bottom"));
        // Column 1 holds the captions, and row 2 is the second visible field, Name.
        p.sgCaptions->SetCells(1, 2, QStringLiteral("Customer"));
        // The grid's further columns depend on the target. Under Excel column 2 holds a width, so
        // it gets a number; elsewhere it holds the alignment, and a width follows in column 3
        // where there is one.
        if (p.sgCaptions->ColCount() > 2)
            p.sgCaptions->SetCells(2, 2, target == tgExcel ? QStringLiteral("17") : QStringLiteral("Right"));
        if (p.sgCaptions->ColCount() > 3)
            p.sgCaptions->SetCells(3, 2, QStringLiteral("23"));
        p.Write(s.XLSSheetTitle, QStringLiteral("Data"));
        p.tsXLSOptions->rgXLSStripStyle->SetItemIndex(2);
        // Adds one style to a list that starts empty; the Excel case below counts exactly one
        // after loading.
        p.tsXLSOptions->AddStyleClick();
        TExportXLSPage::Item(p.tsXLSOptions->lstXLSFields, 0)->Format()->Font()->Size = 14;
        form->RTFExp->Options()->DefaultFont()->Name = QStringLiteral("Courier");
        p.Write(s.RTFPageOrientation, 1);
        // Picking a template changes the colours. The file keeps the colours and not the choice:
        // in the HTML case the colours come back equal while the list of the fresh window stands
        // at index 0.
        p.cbTemplate->setCurrentIndex(int(htMurky));
        // A count above zero also turns on the split into several files, which is why UseMultiFile
        // is expected below without being set here.
        p.Write(s.HTML.FileRecCount, 50);
        p.Write(s.HTML.CSS, 1);
        p.Write(s.PDF.ColSpacing, 2.5);
        p.SetPDFPageOrientation(poLandscape);
        form->PDFOptions()->DataFont.FontSize = 12;
        p.Write(s.TXTSpacing, 4);
        p.Write(s.CSVComma, QChar(u'\t'));
        p.Write(s.XMLEncoding, QStringLiteral("UTF-8"));

        auto fresh = RoundTrip(*form, "all.exp");
        const TExportSettings &r = fresh->Settings();
        EXPECT_EQ(r.ExportType, target);
        EXPECT_TRUE(r.ShowFile);
        EXPECT_FALSE(r.GoToFirstRecord);
        EXPECT_EQ(r.SkipRecCount, 2);
        EXPECT_EQ(r.ExportRecCount, 1);
        EXPECT_FALSE(fresh->ExportPages()->chAllowCaptions->isChecked());
        EXPECT_EQ(fresh->IncludedFields(), (QStringList{QStringLiteral("Stamp"), QStringLiteral("Name")}));
        // DBF shows no formats page: its file has none, and loading takes the defaults.
        EXPECT_EQ(r.IntegerFormat == QStringLiteral("0000"), target != tgDBF);
        // DBF and XML have neither a header and footer page nor a captions page, so their files
        // carry no such text to compare.
        if (target != tgDBF && target != tgXML) {
            EXPECT_EQ(fresh->mmHeader->toPlainText(), QStringLiteral("top\nsecond"));
            EXPECT_EQ(fresh->ExportPages()->sgCaptions->Cells(1, 2), QStringLiteral("Customer"));
        }
        switch (target) {
        case tgExcel:
            EXPECT_EQ(r.XLSSheetTitle, QStringLiteral("Data"));
            EXPECT_EQ(fresh->ExportPages()->tsXLSOptions->rgXLSStripStyle->ItemIndex(), 2);
            EXPECT_EQ(fresh->ExportPages()->sgCaptions->Cells(2, 2), QStringLiteral("17"));
            EXPECT_EQ(fresh->ExportPages()->tsXLSOptions->lstXLSStyles->topLevelItemCount(), 1);
            break;
        case tgRTF:
            EXPECT_EQ(fresh->RTFExp->Options()->DefaultFontRef().Name, QStringLiteral("Courier"));
            EXPECT_EQ(r.RTFPageOrientation, 1);
            EXPECT_EQ(fresh->ExportPages()->sgCaptions->Cells(3, 2), QStringLiteral("23"));
            break;
        // Word uses the RTF option page and component, yet its file restores neither the font nor
        // the orientation. The values set above are therefore expected back as Arial and 0.
        case tgWord:
            EXPECT_EQ(fresh->RTFExp->Options()->DefaultFontRef().Name, QStringLiteral("Arial"));
            EXPECT_EQ(r.RTFPageOrientation, 0);
            break;
        case tgHTML:
            EXPECT_EQ(r.HTML.Colors, s.HTML.Colors);
            EXPECT_TRUE(r.HTML.UseMultiFile);
            EXPECT_EQ(r.HTML.CSS, 1);
            EXPECT_EQ(fresh->ExportPages()->cbTemplate->currentIndex(), 0);
            break;
        case tgPDF:
            EXPECT_DOUBLE_EQ(r.PDF.ColSpacing, 2.5);
            EXPECT_EQ(r.PDF.PageOrientation, poLandscape);
            EXPECT_EQ(r.PDF.PageWidth, s.PDF.PageWidth);
            EXPECT_EQ(fresh->PDFOptions()->DataFont.FontSize, 12);
            break;
        case tgText:
            EXPECT_EQ(r.TXTSpacing, 4);
            break;
        case tgCSV:
            EXPECT_EQ(r.CSVComma, QChar(u'\t'));
            break;
        case tgXML:
            EXPECT_EQ(r.XMLEncoding, QStringLiteral("UTF-8"));
            break;
        // The remaining targets have no option page of their own; for them the line comparison in
        // RoundTrip and the common checks above have to do.
        default:
            break;
        }
    }
}

// An ini reader trims blanks, strips quotes, splits at the first equals sign and takes a leading
// semicolon for a comment. The values and field names here run into each of those rules, so they
// come back only if the writer encodes them.
TEST_F(ExportWizard, ValuesAndNamesTheProfileReaderWouldMangleComeBack)
{
    auto form = Open();
    TExportPages &p = *form->ExportPages();
    TExportSettings &s = form->Settings();
    form->SetExportType(tgCSV);
    p.Write(s.CSVComma, QChar(u' '));
    p.Write(s.CSVQuote, QChar(u'\t'));
    p.Write(s.NullString, QStringLiteral(" "));
    // Leading blanks, a line break and quotes in one text: each would be lost or would break the
    // entry if written as it stands.
    form->mmHeader->setPlainText(QStringLiteral("  x\n\"q\""));
    for (const char *name : {"a=b", ";x", "line\nbreak", "%41"})
        form->frFields->dlFieldsList->AddItemByText(QString::fromUtf8(name));
    // Row 1 is CustNo. Quotes around the whole caption are the case where a reader would take them
    // for delimiters.
    p.sgCaptions->SetCells(1, 1, QStringLiteral("\"q\""));
    // The grid's rows follow the visible fields: "a=b" is the fifth.
    p.sgCaptions->SetCells(1, 5, QStringLiteral(" padded "));

    auto fresh = RoundTrip(*form, "odd.exp");
    const TExportSettings &r = fresh->Settings();
    EXPECT_EQ(r.CSVComma, QChar(u' '));
    EXPECT_EQ(r.CSVQuote, QChar(u'\t'));
    EXPECT_EQ(r.NullString, QStringLiteral(" "));
    EXPECT_EQ(fresh->mmHeader->toPlainText(), QStringLiteral("  x\n\"q\""));
    EXPECT_EQ(fresh->IncludedFields(), (QStringList{QStringLiteral("a=b"), QStringLiteral(";x"),
                                                    QStringLiteral("line\nbreak"), QStringLiteral("%41")}));
    EXPECT_EQ(fresh->ExportPages()->sgCaptions->Cells(1, 1), QStringLiteral("\"q\""));
    // Column 0 shows the field name, which confirms that the caption checked next belongs to "a=b"
    // and not to a neighbouring row.
    EXPECT_EQ(fresh->ExportPages()->sgCaptions->Cells(0, 5), QStringLiteral("a=b"));
    EXPECT_EQ(fresh->ExportPages()->sgCaptions->Cells(1, 5), QStringLiteral(" padded "));
    // A blank as separator is written as its character code, so the entry reads #32 and survives
    // trimming.
    EXPECT_TRUE(ReadText(Path("odd.exp")).contains(QStringLiteral("Comma=#32")));
}

TEST_F(ExportWizard, HandWrittenFilesAreReadAsProfiles)
{
    const QString file = Path("hand.exp");
    // Everything a person might type differently from the program: a comment line, CRLF ends,
    // blanks around section, key and value, quotes, and names in other case. The keys under Fields
    // are arbitrary; what counts is their values and their order.
    WriteBytes(file, "; written by hand\r\n[ general ]\r\n ExportType = 7 \r\nfilename = \"report.txt\"\r\n"
                     "[Fields]\r\nx=CUSTNO\r\ny=nothing\r\nz=custno\r\nw=Name\r\n"
                     "[CSV]\r\nComma=#9\r\n"
                     "[HTML]\r\nFileRecCount=100\r\n");
    auto form = Open();
    form->LoadExportTemplateFile(file);
    EXPECT_EQ(form->Settings().ExportType, tgCSV);
    // The target moves from Excel to CSV, so the extension in the file is replaced: report.txt
    // becomes report.csv.
    EXPECT_EQ(form->Settings().FileName, QStringLiteral("report.csv"));
    // Field names match whatever their case. Of the four entries, the unknown one is skipped and
    // the second custno adds nothing, which leaves CustNo and Name.
    EXPECT_EQ(form->IncludedFields(), (QStringList{QStringLiteral("CustNo"), QStringLiteral("Name")}));
    EXPECT_FALSE(form->AvailableFields().contains(QStringLiteral("CustNo")));
    EXPECT_EQ(form->Settings().CSVComma, QChar(u'\t'));
    // Sections of other targets are ignored.
    EXPECT_EQ(form->Settings().HTML.FileRecCount, 0);

    // The HTML switch follows the count; a file name keeps its extension when the target stays.
    WriteBytes(file, "[GENERAL]\nExportType=4\nFileName=report.htm\n[HTML]\nFileRecCount=100\n");
    auto excel = Open();
    excel->LoadExportTemplateFile(file);
    // The first load switches from Excel to HTML, which turns .htm into .html. The second finds
    // HTML already chosen and leaves the name from the file alone.
    EXPECT_EQ(excel->Settings().FileName, QStringLiteral("report.html"));
    EXPECT_TRUE(excel->Settings().HTML.UseMultiFile);
    excel->LoadExportTemplateFile(file);
    EXPECT_EQ(excel->Settings().FileName, QStringLiteral("report.htm"));
    // A count of zero must turn the switch off again after the load above turned it on.
    WriteBytes(file, "[GENERAL]\nExportType=4\n[HTML]\nFileRecCount=0\n");
    excel->LoadExportTemplateFile(file);
    EXPECT_FALSE(excel->Settings().HTML.UseMultiFile);
}

TEST_F(ExportWizard, TargetSectionsDecideWhatIsRestored)
{
    // DBF: only the general settings, the fields and the code page; loading empties every caption.
    auto dbf = Open();
    dbf->SetExportType(tgDBF);
    dbf->frFields->dlFieldsList->AddItemByText(QStringLiteral("Name"));
    dbf->SaveExportTemplateFile(Path("dbf.exp"));
    TMemIniFile written(Path("dbf.exp"));
    TStringList sections;
    written.ReadSections(sections);
    // The three sections are the general one, the fields and DBF itself.
    EXPECT_EQ(sections.Count(), 3);
    EXPECT_TRUE(written.SectionExists(QStringLiteral("GENERAL")));
    EXPECT_TRUE(written.SectionExists(QStringLiteral("FIELDS")));
    EXPECT_EQ(written.ReadString(QStringLiteral("DBF"), QStringLiteral("CodePage"), QString()), QStringLiteral("windows-1252"));
    auto excel = Open();
    excel->LoadExportTemplateFile(Path("dbf.exp"));
    EXPECT_EQ(excel->Settings().ExportType, tgDBF);
    // The window that loads had captions for its fields before; a file without a captions section
    // empties them.
    EXPECT_EQ(excel->ExportPages()->sgCaptions->Cells(1, 1), QString());

    // PDF writes neither alignments nor widths.
    auto pdf = Open();
    pdf->SetExportType(tgPDF);
    pdf->SaveExportTemplateFile(Path("pdf.exp"));
    TMemIniFile pdfFile(Path("pdf.exp"));
    EXPECT_FALSE(pdfFile.SectionExists(QStringLiteral("ALIGN")));
    EXPECT_FALSE(pdfFile.SectionExists(QStringLiteral("WIDTH")));

    // Saving again into a file leaves nothing of the first save.
    auto html = Open();
    // The HTML save puts its own sections into the file that the DBF window then writes again.
    // Without clearing the file first, HTML and CAPTIONS would remain next to the DBF sections.
    html->SetExportType(tgHTML);
    html->SaveExportTemplateFile(Path("dbf.exp"));
    dbf->SaveExportTemplateFile(Path("dbf.exp"));
    TMemIniFile again(Path("dbf.exp"));
    EXPECT_FALSE(again.SectionExists(QStringLiteral("HTML")));
    EXPECT_FALSE(again.SectionExists(QStringLiteral("CAPTIONS")));
}

TEST_F(ExportWizard, FilesThatAreNoSettingsAreRefusedAndChangeNothing)
{
    // Files the loader must turn down, each with a part of the message it has to give. The entry
    // with the NUL byte states its length, because QByteArray would otherwise stop at that byte
    // and the file would look valid.
    const struct {
        const char *Name;
        QByteArray Bytes;
        const char *Reason;
    } cases[] = {
        {"empty", QByteArray(), "no [GENERAL] section"},
        {"nul", QByteArray("[GENERAL]\nExportType=4\n\0\n", 26), "not a text file"},
        {"big", QByteArray("[GENERAL]\nExportType=4\n") + QByteArray(17 * 1024 * 1024, 'x'), "larger than 16 MB"},
        {"nogeneral", QByteArray("[FIELDS]\nfield0=Name\n"), "no [GENERAL] section"},
        {"access", QByteArray("[GENERAL]\nExportType=1\n"), "Access export is not available"},
        {"fourteen", QByteArray("[GENERAL]\nExportType=14\n"), "not one of 0 to 13"},
        {"negative", QByteArray("[GENERAL]\nExportType=-1\n"), "not one of 0 to 13"},
    };
    auto form = Open();
    // A chosen field and a header text move the window away from its defaults, so a refused load
    // that reset it would be noticed.
    form->frFields->dlFieldsList->AddItemByText(QStringLiteral("Name"));
    form->mmHeader->setPlainText(QStringLiteral("kept"));
    const QString before = Path("before.exp");
    form->SaveExportTemplateFile(before);
    // The same window takes all the refusals in turn, so traces left by any of them would show in
    // the final comparison.
    for (const auto &c : cases) {
        const QString file = Path(c.Name);
        WriteBytes(file, c.Bytes);
        try {
            form->LoadExportTemplateFile(file);
            // Reached only if the load did not throw; the failure is recorded and the other cases
            // still run.
            ADD_FAILURE() << c.Name << " was loaded";
        } catch (const EExportTemplateError &e) {
            EXPECT_TRUE(e.Message().contains(file)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Reason))) << e.Message().toStdString();
        }
    }
    const QString after = Path("after.exp");
    form->SaveExportTemplateFile(after);
    // Comparing two saves covers everything a settings file holds. The loader therefore has to
    // check a file before it changes the first setting.
    EXPECT_EQ(ReadText(after), ReadText(before));
}

TEST_F(ExportWizard, OutOfRangeValuesTakeDefaultsOrLimits)
{
    const QString file = Path("range.exp");
    // Bad values for Excel, some of which are pulled to a limit and some replaced by the default.
    // The record limit of 999 becomes 3, the number of records, and the negative skip becomes 0.
    WriteBytes(file, "[GENERAL]\nExportType=0\nExportRecCount=999\nSkipRecCount=-5\n"
                     "[WIDTH]\nName=wide\nCustNo=-3\n"
                     "[XLS]\nStripType=9\n"
                     "[XLS_FIELD_NAME]\nFontSize=5000\nFillPattern=40\nFontColor=nonsense\n"
                     "[XLS_OPTION_CAPTION]\nFontSize=0\n");
    auto form = Open();
    form->LoadExportTemplateFile(file);
    // A reference into the window, not a copy: it shows the values of the later loads as well.
    const TExportSettings &s = form->Settings();
    EXPECT_EQ(s.ExportRecCount, 3);
    EXPECT_EQ(s.SkipRecCount, 0);
    // Row 1 is CustNo with a negative width and row 2 is Name with a width that is no number; both
    // end at 0.
    EXPECT_EQ(form->ExportPages()->sgCaptions->Cells(2, 1), QStringLiteral("0"));
    EXPECT_EQ(form->ExportPages()->sgCaptions->Cells(2, 2), QStringLiteral("0"));
    TExportXLSPage *page = form->ExportPages()->tsXLSOptions;
    EXPECT_EQ(page->rgXLSStripStyle->ItemIndex(), 0);
    // Item 1 is the second visible field, Name, which the section XLS_FIELD_NAME addresses. A size
    // of 5000 falls back to 10 and is not cut to some maximum.
    const TxlsFormat *name = TExportXLSPage::Item(page->lstXLSFields, 1)->Format();
    EXPECT_EQ(name->Font()->Size, 10);
    EXPECT_EQ(name->Fill()->Pattern, ptNone);
    EXPECT_EQ(name->Font()->Color, clrBlack);
    EXPECT_EQ(TExportXLSPage::Item(page->lstXLSOptions, 1)->Format()->Font()->Size, 10);

    // Again both treatments: a cell padding of 1000 is cut to 100 and a negative count raised to
    // 0, while an unknown CSS mode, colour or alignment gives way to its default.
    WriteBytes(file, "[GENERAL]\nExportType=4\n[HTML]\nCSS=7\nCellPadding=1000\nFileRecCount=-4\nLinkColor=zz\n"
                     "[ALIGN]\nName=sideways\n");
    form->LoadExportTemplateFile(file);
    EXPECT_EQ(s.HTML.CSS, 0);
    EXPECT_EQ(s.HTML.CellPadding, 100);
    EXPECT_EQ(s.HTML.FileRecCount, 0);
    EXPECT_EQ(s.HTML.Colors.LinkColor, clRed);
    EXPECT_EQ(form->ExportPages()->sgCaptions->Cells(2, 2), QStringLiteral("Left"));

    WriteBytes(file, "[GENERAL]\nExportType=5\n[PDF]\nPageFormat=12\nPageUnits=7\nPageOrientation=3\n"
                     "PageMarginLeft=-10\n[PDF_OPTION_DATA]\nFontName=99\nFontSize=5000\nFontEncoding=-1\n");
    // Copied before the load because s follows the window. A negative margin has to leave the
    // earlier value in place.
    const int marginLeft = s.PDF.MarginLeft;
    form->LoadExportTemplateFile(file);
    EXPECT_EQ(s.PDF.PageFormat, pfA4);
    EXPECT_EQ(s.PDF.PageOrientation, poPortrait);
    EXPECT_EQ(s.PDF.MarginLeft, marginLeft);
    EXPECT_EQ(form->PDFOptions()->DataFont.BaseFont, poTimesRoman);
    EXPECT_EQ(form->PDFOptions()->DataFont.FontSize, 10);
    EXPECT_EQ(form->PDFOptions()->DataFont.FontEncoding, poWinAnsiEncoding);
}

TEST_F(ExportWizard, ToolsMenuSavesAndLoadsThroughTheChosenFile)
{
    auto form = Open();
    QString proposed;
    const QString file = Path("tools.exp");
    // Stands in for the file dialog and answers the same path for saving and loading. The proposed
    // name is recorded for saves alone, so the load in between cannot disturb the last check.
    ExportWizardHooks().ChooseTemplateFile = [&](QWidget *, bool Save, const QString &Proposed) {
        if (Save)
            proposed = Proposed;
        return file;
    };
    form->SetExportType(tgXML);
    form->SaveExportTemplate();
    EXPECT_EQ(proposed, QStringLiteral("tidewell.exp"));
    ASSERT_TRUE(QFile::exists(file));
    auto other = Open();
    other->LoadExportTemplate();
    EXPECT_EQ(other->Settings().ExportType, tgXML);
    form->SaveExportTemplate();
    // The first save proposes the fixed default name; once a file has been used, the window
    // proposes that file again.
    EXPECT_EQ(proposed, file);
}

} // namespace

// The settings files' dialogs (the wizard's templates, the HTML colour templates, the workbook's
// style files) open in the user's documents (the home folder without them), never in the
// program's working folder.
TEST_F(ExportWizard, SettingsFileDialogsOpenInTheDocuments)
{
    auto w = Open();
    // The object stays alive to the end of the test, since the dialogs are opened while it is in
    // force.
    const tidewell::test::ElsewhereWorkingFolder working;
    const QString start = working.Home();
    TExportPages &p = *w->ExportPages();
    // No hook is installed here, so the template entries open their real dialogs, which is what
    // this test needs to look at.
    const std::pair<const char *, std::function<void()>> dialogs[] = {
        {"save template", [&] { w->SaveExportTemplate(); }},
        {"load template", [&] { w->LoadExportTemplate(); }},
        {"save HTML template", [&] { p.SaveHTMLTemplateClick(); }},
        {"load HTML template", [&] { p.LoadHTMLTemplateClick(); }},
        {"save style file", [&] { p.tsXLSOptions->ChooseStyleFile(w.get(), true); }},
        {"load style file", [&] { p.tsXLSOptions->ChooseStyleFile(w.get(), false); }},
    };
    for (const auto &[name, open] : dialogs) {
        // Stays empty when the dialog that appears is no file dialog, and the comparison below
        // then fails.
        QString seen;
        // Has to be armed before the dialog opens, because the call that opens it does not return
        // until the dialog is closed. Rejecting it ends that wait without a file being saved or
        // loaded.
        modaldriver::OnNextModal<QDialog>([&seen](QDialog *Dialog) {
            if (auto *files = qobject_cast<QFileDialog *>(Dialog))
                seen = files->directory().absolutePath();
            Dialog->reject();
        });
        open();
        EXPECT_EQ(seen, start) << name;
    }
}

// Choosing a target with a code page (DIF, SYLK, DBF) shows its list without moving anything on the
// page: the targets, the file name and its check boxes keep their places.
TEST_F(ExportWizard, TheCodePageListMovesNothing)
{
    auto w = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    TExportPages &p = *w->ExportPages();
    // Pending layout events are handled first, so the rectangles are the final ones. They are
    // mapped to the window because the widgets may sit in different containers, where their own
    // coordinates would hide a shift of the parent.
    const auto places = [&] {
        QApplication::processEvents();
        QList<QRect> rects;
        for (QWidget *c : std::initializer_list<QWidget *>{p.rgExportType, p.edFileName, p.chShowFile, p.pcExportType})
            rects << QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size());
        return rects;
    };
    // CSV shows no code page list, so its layout is the reference for both directions: the list
    // appearing and the list going away again.
    w->SetExportType(tgCSV);
    const QList<QRect> without = places();
    EXPECT_FALSE(p.cbCodePage->isVisible());
    for (const int target : {tgDIF, tgSYLK, tgDBF}) {
        w->SetExportType(target);
        EXPECT_TRUE(p.cbCodePage->isVisible()) << target;
        EXPECT_EQ(places(), without) << target;
        w->SetExportType(tgCSV);
        EXPECT_EQ(places(), without) << target;
    }
}
