/*
 * Prints object, composite, grid and editor-text reports and checks what came out. The Reports
 * fixture sets up a database with two tables and a printer hook that turns a print into a numbered
 * PDF file, whose path is added to a list; the tests read such files back with the pdftotext and
 * pdfinfo programs, which must be installed. Layout tests look at the item texts of the prepared
 * report instead. Handlers for modal windows are registered before the call that opens the window,
 * because that call returns only after the window has closed. Hooks, settings and the data
 * directory are shared by the process, so they are put back after use.
 */
#include "editors/EditorReportHooks.h"
#include "editors/FastRep.h"
#include "editors/PrintParamsF.h"
#include "editors/ReportLayoutF.h"
#include "kit/SohoMessageDlg.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbTableModel.h"
#include "platform/report/ReportPrint.h"
#include "sql/DataGrid.h"
#include "sql/EditFm.h"
#include "sql/MySQLMemo.h"
#include "sql/SynLexers.h"
#include "tests/editors/MessageBoxes.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/support/PrintFailures.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <iostream>

using modaldriver::OnNextModal;
using modaldriver::WaitUntil;

namespace {

// Only builds the path; a folder below the scratch directory has to be created by the caller.
QString Scratch(const QString &name)
{
    return tidewell::test::ScratchDir() + QLatin1Char('/') + name;
}

// The text of a PDF file (or of one of its pages), laid out as printed.
QString PdfText(const QString &file, int page = 0)
{
    // With -layout the cells of a table row stay on one line, which is what lets the tests match a
    // whole row with one expression.
    QStringList args{QStringLiteral("-layout")};
    // Page numbers start at 1 and 0 means the whole file. First and last page are set to the same
    // number, so page 2 gives "-f 2 -l 2".
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The dash as output file sends the text to standard output, where it is read below.
    args << file << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    // EXPECT is used because the function returns a value, and ASSERT works only in void
    // functions. After a failure the caller still gets whatever text there is.
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the count from the "Pages:" line of pdfinfo. Without such a line the result is -1, which
// no expected page count equals.
int PdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Collects the texts in page order without printing. Leading blanks survive here, so tests can
// compare an item exactly, as with " Table: parts".
QStringList ItemTexts(const TPreparedReport &pages)
{
    QStringList out;
    for (const TReportPage &p : pages.Pages)
        for (const TReportItem &i : p.Items)
            out << i.Text;
    return out;
}

// The picture goes to the scratch directory, and also to the folder named by the environment
// variable when that is set. The result of saving is not checked, and QImage does not create
// folders.
void SaveShot(const QImage &image, const QString &name)
{
    image.save(Scratch(name));
    if (!qEnvironmentVariableIsEmpty("TIDEWELL_SHOTS_DIR"))
        image.save(qEnvironmentVariable("TIDEWELL_SHOTS_DIR") + QLatin1Char('/') + name);
}

// The environment and the printer hook are set in the constructor and put back in the destructor,
// so they are restored even when SetUp fails. Connecting waits for SetUp because ASSERT cannot be
// used in a constructor.
class Reports : public ::testing::Test
{
protected:
    Reports()
    {
        // The counter lives as long as the process, so each test gets a data folder of its own:
        // data1, data2 and so on. Layouts written by one test are not found by the next.
        static int run = 0;
        dataHome = Scratch(QStringLiteral("data%1").arg(++run));
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("sandbox"));
        ConfigureRegistration(database, db.name());
        // The hook hands out a plain pointer while the fixture keeps ownership. The next print
        // replaces the printer and destroys the previous one, so a caller may use the pointer only
        // for the print at hand.
        previousHook = SetPrinterHook([this](QWidget *, const TPreparedReport &) {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            // The counter is raised before use, so the first file of a test is printed1.pdf, and
            // printed.back() is the latest one. Numbering starts again with each test, so a file
            // has to be read within the test that printed it.
            printed << Scratch(QStringLiteral("printed%1.pdf").arg(++pdfCount));
            printer->setOutputFileName(printed.back());
            return printer.get();
        });
    }
    ~Reports() override
    {
        // The hook captured this fixture, so it must be gone before the members it uses are
        // destroyed.
        SetPrinterHook(previousHook);
        qputenv("XDG_DATA_HOME", previousDataHome);
    }
    void SetUp() override
    {
        ASSERT_TRUE(database->Connect());
        // The columns differ on purpose: one is an auto-increment key, one binary and unique, one
        // nullable with a full-text index. That gives the report's field and index rows different
        // values to show.
        db.exec(QStringLiteral("CREATE TABLE parts (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, code VARBINARY(12) NOT NULL UNIQUE, "
                               "label VARCHAR(40) NULL, FULLTEXT KEY label_ft (label)) ENGINE=InnoDB"));
        // The second table has a comment but no key, the opposite of parts, whose description is
        // empty.
        db.exec(QStringLiteral("CREATE TABLE notes (note TEXT) COMMENT='Shop notes'"));
        // As on connecting in the program: the database's objects are loaded.
        database->GetTables(true);
    }

    // A layout file in the template format.
    static void WriteLayout(const QString &file, const QString &text)
    {
        // The folder is created here, so callers may remove it completely between cases.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A band for fields is nested in the band for tables, so the text is printed once for each
        // field. Only %1 is filled in here; names in square brackets stay in the file for the
        // report to resolve.
        f.write(QStringLiteral("[Report]\n[Band T]\nKind=Data\nDataSet=frdTables\n[Band F]\nKind=Data\nParent=T\nDataSet=frdFields\n"
                               "[Object O]\nBand=F\nRect=0,0,500,18\nText=%1\n")
                    .arg(text)
                    .toUtf8());
    }

    shellfixtures::SettingsScope settings;
    // Declared before the repository and so destroyed after it: the server database is still there
    // while the registered database goes away.
    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
    QString dataHome;
    QByteArray previousDataHome;
    TPrinterHook previousHook;
    // Owned here because the hook returns only a plain pointer.
    std::unique_ptr<QPrinter> printer;
    QStringList printed;
    int pdfCount = 0;
};

} // namespace

TEST_F(Reports, TheTableReportPrintsTheSectionsItsFlagsAskFor)
{
    // The expressions cover whole rows, so a value in a wrong column fails too. For code a "Yes"
    // stands before "Not Null" because the column is binary; for id nothing does. The type int(11)
    // needs a server that reports display widths for integers.
    const QRegularExpression idRow(QStringLiteral("id\\s+int\\(11\\)\\s+Not Null\\s+Yes\\s+Yes\\n"));
    const QRegularExpression codeRow(QStringLiteral("code\\s+varbinary\\(12\\)\\s+Yes\\s+Not Null\\s+Yes\\n"));
    const QRegularExpression primary(QStringLiteral("PRIMARY\\s+`id`\\s+Yes\\s+Ascending"));
    const QRegularExpression fullText(QStringLiteral("label_ft\\s+`label`\\s+Yes\\s+Not Sorted"));
    // Each case gives the flags and the sections that must then appear. Flags of 0 leave just the
    // heading and footer, which are checked in every case.
    const struct {
        quint8 flags;
        bool fields, indices, description, ddl;
    } cases[] = {
        {psfAll, true, true, true, true},       {psfFields, true, false, false, false}, {psfIndices, false, true, false, false},
        {psfDescription, false, false, true, false}, {psfDDL, false, false, false, true},    {0, false, false, false, false},
    };
    for (const auto &c : cases) {
        // Without the cast a quint8 would be written as a character instead of a number.
        SCOPED_TRACE(int(c.flags));
        PrintObjectReport(QStringLiteral("parts"), 2, c.flags, database);
        ASSERT_FALSE(printed.isEmpty());
        const QString text = PdfText(printed.back());
        EXPECT_TRUE(text.contains(QStringLiteral("Table: parts"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Database:\\s+") + db.name())));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("User:\\s+") + QRegularExpression::escape(tidewell::test::Server().user))));
        // Only the year is compared, and the part before it may be anything without blanks, so the
        // test does not depend on the date format.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Date / Time:\\s+\\S*%1").arg(QDate::currentDate().year()))));
        EXPECT_TRUE(text.contains(QStringLiteral("Page 1")));
        EXPECT_EQ(text.contains(QStringLiteral("P/K")), c.fields);
        EXPECT_EQ(text.contains(idRow), c.fields);
        EXPECT_EQ(text.contains(codeRow), c.fields);
        EXPECT_EQ(text.contains(QStringLiteral("Index Name")), c.indices);
        EXPECT_EQ(text.contains(primary), c.indices);
        EXPECT_EQ(text.contains(fullText), c.indices);
        // The table has no comment, so "(None)" is what the description section prints and serves
        // as its mark.
        EXPECT_EQ(text.contains(QStringLiteral("(None)")), c.description);
        EXPECT_EQ(text.contains(QStringLiteral("CREATE TABLE `parts`")), c.ddl);
        EXPECT_EQ(text.contains(QStringLiteral("FULLTEXT KEY `label_ft`")), c.ddl);
    }
    // A comment prints as it stands.
    PrintObjectReport(QStringLiteral("notes"), 2, psfDescription, database);
    EXPECT_TRUE(PdfText(printed.back()).contains(QStringLiteral("Shop notes")));
}

TEST_F(Reports, TheCompositePrintsTablesThenFunctionsWithOnePageCounter)
{
    // Functions belong to the whole server and not to one database, so the unique database name
    // goes into the function's name.
    const QString function = db.name() + QStringLiteral("_f");
    const tidewell::test::StandInFunction standIn(db, function, 2, QStringLiteral("calc.so"), QStringLiteral("function"));
    // The list is loaded again after the function was put in place; a list read earlier would not
    // have it.
    database->GetUDFs(true);

    TdmFastRep module;
    module.SetDatabase(database);
    module.AddObject(QStringLiteral("parts"), 2, psfAll);
    module.AddObject(QStringLiteral("notes"), 2, psfAll);
    module.AddObject(function, 3, psfAll);
    // An object of type 5 adds no page: four objects are added, yet the counter and the PDF both
    // end at 3.
    module.AddObject(QStringLiteral("ignored"), 5, psfAll);
    const TPreparedReport pages = module.PrepareMetadataReport();
    EXPECT_EQ(module.PageCounter, 3);
    const QString pdf = Scratch(QStringLiteral("composite.pdf"));
    pages.SaveToFile(pdf, TReportFileFormat::Pdf);
    ASSERT_EQ(PdfPages(pdf), 3);
    // The third text must be missing from the page. It catches a section that runs on into the
    // next page, or one that is printed with the previous object's data.
    const struct {
        QString heading, footer, absent;
    } expected[] = {
        {QStringLiteral("Table: parts"), QStringLiteral("Page 1"), QStringLiteral("notes")},
        {QStringLiteral("Table: notes"), QStringLiteral("Page 2"), QStringLiteral("parts")},
        {QStringLiteral("UDF: ") + function, QStringLiteral("Page 3"), QStringLiteral("Table:")},
    };
    for (int p = 0; p < 3; ++p) {
        // The array starts at 0 and PDF pages at 1, hence the p + 1.
        const QString text = PdfText(pdf, p + 1);
        EXPECT_TRUE(text.contains(expected[p].heading)) << p << text.toStdString();
        EXPECT_TRUE(text.contains(expected[p].footer)) << p;
        EXPECT_FALSE(text.contains(expected[p].absent)) << p;
    }
    const QString udfPage = PdfText(pdf, 3);
    EXPECT_TRUE(udfPage.contains(QStringLiteral("CREATE FUNCTION"))) << udfPage.toStdString();
    EXPECT_TRUE(udfPage.contains(QStringLiteral("calc.so")));
    EXPECT_TRUE(udfPage.contains(QRegularExpression(QStringLiteral("UDF:\\s+") + function)));

    // The same composite in the preview window.
    OnNextModal<QPrintPreviewDialog>([](QPrintPreviewDialog *dialog) {
        auto *view = dialog->findChild<QPrintPreviewWidget *>();
        ASSERT_TRUE(view);
        EXPECT_TRUE(WaitUntil([view] { return view->pageCount() == 3; }));
        dialog->reject();
    });
    module.ShowMetadataReport(database);
}

TEST_F(Reports, TheGridReportFormatsCellsAndSizesColumns)
{
    // One column for each kind of cell the report formats differently. The first row holds mostly
    // values and the second mostly NULLs, and the memo is empty there rather than NULL.
    db.exec(QStringLiteral("CREATE TABLE g (m TEXT, b BLOB, d DATE NULL, f DOUBLE, big BIGINT, dt DATETIME, wide VARCHAR(200))"));
    database->GetTables(true);
    // The BIGINT is 2 to the power of 53 plus 1, which a double cannot hold: a detour through
    // floating point would print 9007199254740992.
    db.exec(QStringLiteral("INSERT INTO g VALUES ('some memo', x'00ff10', NULL, 3.14159, 9007199254740993, '2024-05-06 07:08:09', 'w'),"
                           " ('', NULL, '2023-01-02', NULL, -5, NULL, NULL)"));
    settings.settings.SetGridFloatFormat(QStringLiteral("0.00"));
    settings.settings.SetGridDateFormat(QStringLiteral("dd.MM.yyyy"));
    settings.settings.SetGridDateTimeFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    settings.settings.SetNullText(QStringLiteral("(null)"));
    DbQueryDataSet data(&database->Transaction());
    data.SetSQL(QStringLiteral("SELECT * FROM g"));
    data.Open();
    data.FetchAll();
    // Formatted as the data view's grid formats its fields.
    ApplyFieldDisplayFormats(&data, settings.settings);

    TdmFastRep module;
    module.SetDatabase(database);
    module.SetDataSet(&data);
    // The range over the cells ends at 7, one for each column of the query.
    EXPECT_EQ(module.fruCell.RangeEnd, 7);

    // Cell texts, row by row, as the grid shows them: a memo's text, NULL as the NULL text, except
    // for a NULL BLOB, which shows nothing.
    const QStringList rows[] = {
        {"some memo", "(BLOB)", "(null)", "3.14", "9007199254740993", "06.05.2024 07:08:09", "w"},
        {"", "", "02.01.2023", "(null)", "-5", "(null)", "(null)"},
    };
    data.First();
    for (const QStringList &row : rows) {
        for (int c = 0; c < 7; ++c) {
            // The field index counts from 0, while GridColumnWidth below takes a column number
            // counted from 1.
            module.CurrentColumnField = c;
            EXPECT_EQ(module.GridCellText(), row[c]) << c;
        }
        data.Next();
    }

    // Widths without a grid come from character counts: memo 6, date-time 19 - 2, the wide
    // column cut to 684.
    const struct {
        // In numbers: column 1 gives 52, column 6 gives 140 and column 3 gives 68. The 200
        // characters of column 7 would come to well over 1600, so the limit applies.
        int column, width;
    } widths[] = {{1, 6 * 8 + 4}, {6, (19 - 2) * 8 + 4}, {3, (10 - 2) * 8 + 4}, {7, 684}};
    for (const auto &w : widths) {
        // The call also has side effects the report relies on: it stores the width in ColumnWidth
        // and moves CurrentColumnField to the same column, counted from 0. Asking for column 6
        // leaves field 5 current.
        EXPECT_EQ(module.GridColumnWidth(w.column), w.width) << w.column;
        EXPECT_EQ(module.ColumnWidth, w.width);
        EXPECT_EQ(module.CurrentColumnField, w.column - 1);
    }

    // With the grid: its pixels in letters "A", eight units each, still at most 684.
    DbTableModel model(&data);
    // Declared after the model and therefore destroyed before it, so the view does not outlive
    // what it shows.
    QTableView grid;
    grid.setModel(&model);
    grid.setColumnWidth(model.ColumnOf(5), 150);
    grid.setColumnWidth(model.ColumnOf(6), 3000);
    module.Grid = &grid;
    // The letter's width depends on the font of the machine, so the expected value is computed
    // here and not written down.
    const int letter = QFontMetrics(grid.font()).horizontalAdvance(QLatin1Char('A'));
    // The division drops the remainder before multiplying. With a letter 9 pixels wide, 150 pixels
    // make 16 letters and a width of 128.
    EXPECT_EQ(module.GridColumnWidth(6), (150 / letter) * 8);
    EXPECT_EQ(module.GridColumnWidth(7), 684);

    // In a preview control of the data view's own.
    std::unique_ptr<QPrintPreviewWidget> preview(CreateReportPreviewWidget(module.PrepareGridReport(), nullptr));
    preview->resize(600, 800);
    preview->show();
    EXPECT_TRUE(WaitUntil([&] { return preview->pageCount() == 1; }));
    SaveShot(preview->grab().toImage(), QStringLiteral("grid-preview.png"));

    // Printed: the record the view is on stays current.
    data.First();
    // Moving to the second record makes the check meaningful: printing walks through all records,
    // and a cursor left at the start or the end of a longer walk would be harder to tell from a
    // restored one on record 1.
    data.Next();
    ASSERT_TRUE(module.PrintGridReport());
    EXPECT_EQ(data.RecNo(), 2);
    const QString text = PdfText(printed.back());
    for (const char *expected : {"some memo", "(BLOB)", "3.14", "9007199254740993", "06.05.2024 07:08:09", "02.01.2023", "big", "wide"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    // The footer of this report is the page number between dashes, and it has to be the last text
    // in the file.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("-\\s*1\\s*-\\s*$")))) << text.toStdString();
}

TEST_F(Reports, TheEditorTextKeepsTheHighlightersColours)
{
    TdmFastRep module;
    module.SetDatabase(database);
    module.SetEditorLines({QStringLiteral("SELECT id, 'txt' FROM parts;"), QStringLiteral("-- the end")});
    ASSERT_TRUE(module.PrintEditorText());
    const QString text = PdfText(printed.back());
    for (const char *expected : {"Content of SQL Editor", "SELECT id, 'txt' FROM parts;", "-- the end", "Page 1"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    // This report shows the alias of the registered database, where the table report shows the
    // name on the server.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Database:\\s+sandbox"))));

    SynLexers::TSQLLexer *lexer = module.DDLMemo()->Highlighter();
    ASSERT_TRUE(lexer);
    // Colours of their own, so that each kind of token is told apart.
    lexer->setColor(QColor(0, 0, 160), SynLexers::ssKey);
    lexer->setColor(QColor(160, 0, 0), SynLexers::ssNumber);
    lexer->setColor(QColor(0, 120, 0), SynLexers::ssComment);
    const auto doc = module.StyledDocument(QStringLiteral("SELECT 42 -- c"));
    EXPECT_EQ(doc->toPlainText(), "SELECT 42 -- c");
    // A text cursor reports the format of the character before it, so the cursor is placed one
    // further than the character asked for.
    const auto colourAt = [&](int position) {
        QTextCursor cursor(doc.get());
        cursor.setPosition(position + 1);
        return cursor.charFormat().foreground().color();
    };
    const QColor keyword = lexer->color(SynLexers::ssKey);
    const QColor number = lexer->color(SynLexers::ssNumber);
    const QColor comment = lexer->color(SynLexers::ssComment);
    // If two kinds shared a colour, the comparisons below would pass without proving anything.
    ASSERT_NE(keyword, comment);
    // In "SELECT 42 -- c" position 0 is the S, position 7 the 4 and position 11 the second dash.
    EXPECT_EQ(colourAt(0), keyword);
    EXPECT_EQ(colourAt(7), number);
    EXPECT_EQ(colourAt(11), comment);
}

TEST_F(Reports, TheEditorFramesPrintCommandPrintsThroughTheEditorReport)
{
    // The hooks are shared by the process, so the old one is kept and put back right after the
    // call, before any check on the output can end the test.
    const auto previous = EditFrameHooks().PrintEditorText;
    InstallEditorReportHooks();
    ASSERT_TRUE(EditFrameHooks().PrintEditorText);
    EditFrameHooks().PrintEditorText(database, {QStringLiteral("SELECT label FROM parts;")}, false);
    EditFrameHooks().PrintEditorText = previous;
    // Exactly one print must have gone through the fixture's printer, so the command neither skips
    // the report nor prints it twice.
    ASSERT_EQ(printed.size(), 1);
    const QString text = PdfText(printed.back());
    EXPECT_TRUE(text.contains(QLatin1String("SELECT label FROM parts;"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Database:\\s+sandbox")))) << text.toStdString();
}

TEST_F(Reports, TemplatesFollowThePaperSizeAndABrokenOneKeepsTheBuiltInLayout)
{
    const QString folder = Scratch(QStringLiteral("templates"));
    // Paper 1 looks for TablesUS.frf first, then Tables.frf, then takes the built-in layout. Paper
    // 0 never uses the US file: in the last case it is the only one there, and the built-in layout
    // is still expected.
    const struct {
        int paper;
        bool plain, us;
        QString expected;
    } cases[] = {
        {1, true, false, QStringLiteral("PLAIN parts")}, {1, true, true, QStringLiteral("US parts")},
        {0, true, true, QStringLiteral("PLAIN parts")},  {1, false, false, QStringLiteral(" Table: parts")},
        {0, false, true, QStringLiteral(" Table: parts")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString() + " paper " + std::to_string(c.paper));
        // Files of the previous case would otherwise still be found. The folder is created again
        // by WriteLayout, or stays absent when neither file is wanted.
        QDir(folder).removeRecursively();
        if (c.plain)
            WriteLayout(folder + QStringLiteral("/Tables.frf"), QStringLiteral("PLAIN [TABLE_NAME]"));
        if (c.us)
            WriteLayout(folder + QStringLiteral("/TablesUS.frf"), QStringLiteral("US [TABLE_NAME]"));
        // The paper size and ReportsDir both decide which file is taken, so they are set before
        // LoadReportTemplate.
        settings.settings.SetReportPaperSize(quint8(c.paper));
        TdmFastRep module;
        module.ReportsDir = folder;
        module.SetDatabase(database);
        module.LoadReportTemplate(2);
        module.AddObject(QStringLiteral("parts"), 2, psfAll);
        EXPECT_TRUE(ItemTexts(module.PrepareObjectReport(2)).contains(c.expected));
    }

    // A file in another format: the message, then the built-in layout.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile broken(folder + QStringLiteral("/Tables.frf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Split so that "b" does not join the hex escape; the length is the literal's own.
    static const char layout[] = "FRF\x02\x00\x00\x01" "binary layout";
    // The bytes contain zeros, so the length is passed: without it QByteArray would stop after the
    // fourth byte. Subtracting 1 leaves out the zero that ends the literal.
    broken.write(QByteArray(layout, sizeof layout - 1));
    // Closing writes out the buffered bytes, so the load below sees the whole file.
    broken.close();
    settings.settings.SetReportPaperSize(0);
    TdmFastRep module;
    module.ReportsDir = folder;
    QString message;
    // The message box appears inside LoadReportTemplate, so the handler is registered before that
    // call and has to click OK for it to return.
    OnNextModal<TMessageForm>([&](TMessageForm *box) {
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("Message")))
            message = label->text();
        box->findChild<QAbstractButton *>(QStringLiteral("OK"))->click();
    });
    module.LoadReportTemplate(2);
    EXPECT_EQ(message, "Unable to load report from file!");
    module.SetDatabase(database);
    module.AddObject(QStringLiteral("parts"), 2, psfAll);
    EXPECT_TRUE(ItemTexts(module.PrepareObjectReport(2)).contains(QStringLiteral(" Table: parts")));
}

TEST_F(Reports, CommonVariablesIgnoreCaseWhileTheTableReportsOwnNamesMustMatch)
{
    const QString folder = Scratch(QStringLiteral("variables"));
    QDir(folder).removeRecursively();
    // The names differ in case on purpose: TABLE_NAME appears in both spellings and user_Name in a
    // mixed one.
    WriteLayout(folder + QStringLiteral("/Tables.frf"), QStringLiteral("[FIELD_NAME] B=[Binary] t=[table_name] T=[TABLE_NAME] u=[user_Name]"));
    TdmFastRep module;
    module.ReportsDir = folder;
    module.SetDatabase(database);
    module.LoadReportTemplate(2);
    module.AddObject(QStringLiteral("parts"), 2, psfFields);
    const QStringList texts = ItemTexts(module.PrepareObjectReport(2));
    const QString user = tidewell::test::Server().user;
    // For id the Binary value is a single blank, which makes two blanks after "B=", while the
    // misspelt table_name yields nothing at all, leaving one blank after "t=". For code the value
    // is "Yes".
    EXPECT_TRUE(texts.contains(QStringLiteral("id B=  t= T=parts u=") + user)) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("code B=Yes t= T=parts u=") + user));
    EXPECT_TRUE(texts.contains(QStringLiteral("label B=  t= T=parts u=") + user));
}

TEST_F(Reports, APrintThatCannotStartSaysWhyInAMessageBox)
{
    const QString missing = Scratch(QStringLiteral("no/such/folder"));
    // Each case brings a label, a function that prepares the printer so that it cannot start, and
    // the message expected for it.
    for (const auto &c : tidewell::test::PrintFailures(missing, QStringLiteral("parts.pdf"))) {
        SCOPED_TRACE(c.what);
        // Replaces the fixture's hook for one case only. It refers to the loop's variables, so the
        // fixture's hook is put back before the round ends.
        const TPrinterHook fixture = SetPrinterHook([&](QWidget *, const TPreparedReport &) {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            c.setup(*printer);
            return printer.get();
        });
        MessageBoxes boxes(mrOk);
        OnNextModal<TfmPrintParams>([&](TfmPrintParams *form) {
            QTest::mouseClick(form->buPrint, Qt::LeftButton);
            EXPECT_TRUE(form->isVisible()) << "the dialog stays for another try";
            form->buCancel->click();
        });
        ShowPrintParams(QStringLiteral("parts"), database);
        SetPrinterHook(fixture);
        // Comparing the whole list also requires that the failure is reported once and that no
        // other box appears.
        EXPECT_EQ(boxes.texts, QStringList{c.message});
        std::cout << c.what << ": " << boxes.texts.value(0).toStdString() << "\n";
    }
    // A failed print must not create the missing folder either.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(Reports, ThePrintingOptionsDialogPrintsPreviewsAndDesignsAndStaysOpen)
{
    const QString saved = Scratch(QStringLiteral("saved"));
    QDir().mkpath(saved);
    // Shared by the save hook and the loop in the preview: the hook reads it by reference to pick
    // both the filter and the file name.
    int saveIndex = 0;
    const QStringList filters = ReportFileFilters();
    // The returned name has no extension. The files are read back below as report0.pdf,
    // report1.txt and so on, so the extension has to come from the chosen filter.
    const TSaveReportHook previousSave = SetSaveReportHook([&](QWidget *, QString &filter) {
        filter = filters[saveIndex];
        return saved + QStringLiteral("/report%1").arg(saveIndex);
    });
    QString layoutFile;
    bool previewed = false, designed = false;

    OnNextModal<TfmPrintParams>([&](TfmPrintParams *form) {
        EXPECT_EQ(form->windowTitle(), "Printing options");
        for (QCheckBox *box : {form->cbFields, form->cbDescription, form->cbIndices, form->cbDDL})
            EXPECT_TRUE(box->isChecked());
        SaveShot(form->grab().toImage(), QStringLiteral("print-params.png"));

        // Print without the DDL.
        form->cbDDL->setChecked(false);
        // All four boxes start ticked, so clearing one must take exactly its flag out of the
        // combination.
        EXPECT_EQ(form->Flags(), psfFields | psfIndices | psfDescription);
        QTest::mouseClick(form->buPrint, Qt::LeftButton);
        EXPECT_TRUE(form->isVisible());
        // Checked before the preview is opened, so the single file can only come from the Print
        // button.
        ASSERT_EQ(printed.size(), 1);
        const QString text = PdfText(printed.back());
        EXPECT_TRUE(text.contains(QStringLiteral("P/K")));
        EXPECT_FALSE(text.contains(QStringLiteral("CREATE TABLE")));

        // Preview with fields only, saved in each format.
        form->cbDescription->setChecked(false);
        form->cbIndices->setChecked(false);
        // A second window opens from within the first one's handler, so its own handler is
        // registered just before the click that shows it.
        OnNextModal<QPrintPreviewDialog>([&](QPrintPreviewDialog *dialog) {
            auto *view = dialog->findChild<QPrintPreviewWidget *>();
            ASSERT_TRUE(view);
            EXPECT_TRUE(WaitUntil([view] { return view->pageCount() == 1; }));
            dialog->resize(900, 700);
            // Gives the resized preview time to paint before the picture is taken.
            QTest::qWait(50);
            SaveShot(dialog->grab().toImage(), QStringLiteral("report-preview.png"));
            auto *save = dialog->findChild<QAction *>(QStringLiteral("actSave"));
            ASSERT_TRUE(save);
            // The loop runs over the outer saveIndex and not a new variable; otherwise the hook
            // would return the same name and filter each time.
            for (saveIndex = 0; saveIndex < filters.size(); ++saveIndex)
                save->trigger();
            // Set near the end of the handler: a failed ASSERT leaves only the lambda, and the
            // flag then stays false for the check outside.
            previewed = true;
            dialog->reject();
        });
        QTest::mouseClick(form->buPreview, Qt::LeftButton);
        EXPECT_TRUE(previewed);
        EXPECT_TRUE(form->isVisible());

        OnNextModal<TfmReportLayout>([&](TfmReportLayout *layout) {
            // The name is copied while the layout window exists; the file itself is examined after
            // both dialogs have closed.
            layoutFile = layout->FileName();
            EXPECT_TRUE(layout->edLayout->toPlainText().contains(QStringLiteral("[Band Tables]")));
            designed = true;
            layout->buClose->click();
        });
        QTest::mouseClick(form->buDesign, Qt::LeftButton);
        EXPECT_TRUE(designed);
        EXPECT_TRUE(form->isVisible());
        form->buCancel->click();
    });
    ShowPrintParams(QStringLiteral("parts"), database);
    // The hook refers to local variables of this test, so it must not remain installed.
    SetSaveReportHook(previousSave);

    // The saved files.
    const auto read = [&](const char *name) {
        QFile f(saved + QLatin1Char('/') + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return QString::fromUtf8(f.readAll());
    };
    EXPECT_TRUE(PdfText(saved + QStringLiteral("/report0.pdf")).contains(QStringLiteral("Table: parts")));
    EXPECT_TRUE(read("report1.txt").contains(QRegularExpression(QStringLiteral("id\\s+int\\(11\\)\\s+Not Null"))));
    EXPECT_TRUE(read("report2.rtf").startsWith(QStringLiteral("{\\rtf1")));
    EXPECT_TRUE(read("report2.rtf").contains(QStringLiteral("varbinary(12)")));
    // Cells are separated by semicolons, and a cell without a value holds one blank, as the Binary
    // cell of id does.
    EXPECT_TRUE(read("report3.csv").contains(QStringLiteral(" id;int(11); ;Not Null;Yes;Yes; ")));
    EXPECT_TRUE(read("report4.htm").contains(QStringLiteral("<td> Table: parts</td>")));

    // Design wrote the layout in use into the user's Reports folder.
    EXPECT_TRUE(layoutFile.startsWith(dataHome)) << layoutFile.toStdString();
    EXPECT_TRUE(layoutFile.endsWith(QStringLiteral("/Reports/Tables.frf")));
    // Loading the file again shows that what Design writes is valid in the template format. The
    // DDL box was cleared when Design was clicked, yet the DDL object is in the file, so the
    // layout does not depend on the sections chosen.
    TBandReport written;
    EXPECT_NO_THROW(written.LoadFromFile(layoutFile));
    EXPECT_TRUE(written.FindObject(QStringLiteral("TABLEDDL")));
}
