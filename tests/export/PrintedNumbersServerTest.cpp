// The printed targets (PDF, RTF, HTML, LaTeX) of the data view's export show each number as the
// data grid shows it, under each float format of the grid: a DECIMAL with every digit, a float
// that the format would show as 0 or spread over hundreds of digits in exponent form, at the
// document's own size.
#include "export/ExportF.h"
#include "export/ZorbexDialogProgress.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbTableModel.h"
#include "platform/db/DbQueryDataSet.h"
#include "sql/DataGrid.h"
#include "sql/DataViews.h"
#include "tests/export/ExportWizardDriver.h"
#include "tests/export/MarkupExportFixtures.h"
#include "tests/export/XlsExportFixtures.h"
#include "tests/kit/ModalDriver.h"
#include "tests/sql/DataViewFixtures.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace tidewell::test;

namespace {

// Fixture for tests that change the application's grid float format and export through the real
// wizard. SetUp keeps the format in savedFloat and installs the export openers. TearDown undoes
// both, also after a failed ASSERT, so no later test inherits a format or an opener from here.
class PrintedNumbers : public dataviewfixtures::DataViewTest
{
protected:
    void SetUp() override
    {
        DataViewTest::SetUp();
        InstallExportOpeners();
        // Read before the test body runs, because each test overwrites the setting.
        savedFloat = AppSettings().GetGridFloatFormat();
    }
    void TearDown() override
    {
        AppSettings().SetGridFloatFormat(savedFloat);
        DataViewOpeners().ExportData = nullptr;
        DataViewOpeners().CopyAllToClipboard = nullptr;
        DataViewTest::TearDown();
    }

    // Runs the view's export wizard into Path with the target.
    static void Export(TDataFrameViews *Views, int Target, const QString &Path)
    {
        // The second callback opens the wizard by triggering the view's own export action, and the
        // first one works on the wizard while it is open. The first callback must therefore also
        // close it, or the modal run would not end.
        modaldriver::WhileModal<TfmExport>(
            [&](TfmExport *Wizard) {
                Wizard->SetExportType(Target);
                Wizard->ExportPages()->Write(Wizard->Settings().FileName, Path);
                StartAndConfirm(Wizard);
                // The export is done by now. Cancel only closes the wizard.
                Wizard->buCancel->click();
            },
            [&] { Views->aExportData->trigger(); });
    }

    QString savedFloat;
};

// The words of a document's text: pdftotext of a PDF (pdflatex's for a LaTeX file), unrtf's
// text of an RTF file, html.parser's cells of an HTML page.
QStringList DocumentWords(int Target, const QString &Path)
{
    QString text;
    const QFileInfo info(Path);
    QString pdf = Path;
    // A LaTeX file is judged by what it prints, so it is compiled first. pdflatex runs in the
    // file's own folder and leaves its PDF there under the same base name: n.tex becomes n.pdf.
    // That is also the name of the PDF target's file, so a caller using one folder for both has to
    // read the PDF export before it gets here with the LaTeX one.
    if (Target == tgLaTeX) {
        const ToolRun latex = RunTool(QStringLiteral("pdflatex"),
                                      {QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
                                       QStringLiteral("-no-shell-escape"), info.fileName()},
                                      info.absolutePath());
        // EXPECT and not ASSERT, here and below: a fatal assertion returns without a value, which
        // a function returning a list does not allow.
        EXPECT_EQ(latex.code, 0) << latex.out.right(2000).toStdString();
        pdf = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".pdf");
    }
    if (Target == tgPDF || Target == tgLaTeX) {
        const ToolRun r = RunTool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        EXPECT_EQ(r.code, 0);
        text = QString::fromUtf8(r.out);
    } else if (Target == tgRTF) {
        const ToolRun r = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), Path});
        EXPECT_EQ(r.code, 0);
        text = QString::fromUtf8(r.out);
    } else {
        for (const QJsonValue &table : ReadHtml(Path)[QStringLiteral("tables")].toArray())
            for (const QString &row : TableRows(table.toArray()))
                text += row + QLatin1Char(' ');
        // The bars between cells have to become spaces first, because the pattern below finds a
        // prefix only at the start of the text or after a space. For example, "a:1|b:2" becomes
        // "a:1 b:2" and then " 1 2".
        text.replace(QLatin1Char('|'), QLatin1Char(' '));
        static const QRegularExpression classes(QStringLiteral("(^| )[A-Za-z]*:"));
        text.replace(classes, QStringLiteral(" "));
    }
    // Line ends and page breaks count as spaces too, so a number broken over two lines becomes two
    // words and a search for the whole number fails.
    return text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

TEST_F(PrintedNumbers, EachNumberAsTheGridShowsIt)
{
    db.exec(QStringLiteral("CREATE TABLE n (id INT PRIMARY KEY, de DECIMAL(30,10), dbl DOUBLE, fl FLOAT, big BIGINT, "
                           "i INT) ENGINE=InnoDB"));
    // The rows hold the extremes: a DECIMAL with all 20 integer digits and 10 decimals in use, the
    // smallest normal and the largest DOUBLE, and both ends of BIGINT. Next to them stand plain
    // values and zeros.
    db.exec(QStringLiteral("INSERT INTO n VALUES "
                           "(1, 99999999999999999999.9999999999, 2.2250738585072014e-308, 1e-30, -9223372036854775808, 1234567), "
                           "(2, -12345678901234567890.1234567890, 1.7976931348623157e308, -3.40282e38, 9223372036854775807, -5), "
                           "(3, 0.0000000001, 3.14159, 2.5, 0, 0)"));
    // One format groups thousands and fixes three decimals, one fixes two without grouping, and
    // one has only optional decimals.
    const QStringList formats = {QStringLiteral("#,###,##0.000"), QStringLiteral("0.00"), QStringLiteral("#,##0.#####")};
    const QList<int> targets = {tgPDF, tgRTF, tgHTML, tgLaTeX};
    for (const QString &format : formats) {
        SCOPED_TRACE(format.toStdString());
        // Set before the frame is made, so that the grid and the exports from it work under the
        // same format.
        AppSettings().SetGridFloatFormat(format);
        TDataFrame *f = MakeFrame();
        f->SetTableName(QStringLiteral("n"));
        f->OpenData();
        auto *views = static_cast<TDataFrameViews *>(f->Views());
        views->UpdateActions();
        // What the grid shows, cell by cell.
        QStringList shown;
        DbQueryDataSet *q = f->Query();
        // Column 0, the id, is left out. Three rows of five columns give the 15 texts.
        for (int row = 0; row < 3; ++row)
            for (int column = 1; column < 6; ++column)
                shown << GridCellText(f->DS, f->DS->index(row, column));
        ASSERT_EQ(shown.size(), 15);
        // These texts are pinned because the documents are compared only with the grid: if both
        // were wrong in the same way, the loop below would still pass. They are the same under all
        // three formats, with no grouping in the DECIMAL or the BIGINT.
        EXPECT_TRUE(shown.contains(QStringLiteral("99999999999999999999.9999999999")));
        EXPECT_TRUE(shown.contains(QStringLiteral("2.2250738585072014E-308")));
        EXPECT_TRUE(shown.contains(QStringLiteral("1E-30")));
        EXPECT_TRUE(shown.contains(QStringLiteral("1.7976931348623157E+308")));
        EXPECT_TRUE(shown.contains(QStringLiteral("-9223372036854775808")));

        const QString folder = FreshDir(QStringLiteral("printed-numbers"));
        for (int target : targets) {
            SCOPED_TRACE(target);
            // Indexed by the target's number, so the order must follow the tg constants. An entry
            // put in the middle would shift the extensions after it.
            static const char *ext[] = {"xls", "mdb", "doc", "rtf", "htm", "pdf", "txt", "csv", "dif", "slk", "tex"};
            const QString path = folder + QStringLiteral("/n.") + QLatin1String(ext[target]);
            Export(views, target, path);
            const QStringList words = DocumentWords(target, path);
            for (const QString &text : shown)
                EXPECT_TRUE(words.contains(text)) << text.toStdString() << " in " << words.join(QLatin1Char(' ')).left(1500).toStdString();
        }
        q->First();
        // Each format gets a frame of its own, so this one is freed inside the loop, and the
        // pointer is cleared so that it does not outlive the frame.
        FreeDataFrame(frame);
        frame = nullptr;
    }
}

// A number in exponent form is set at the document's size, not scaled down to fit.
TEST_F(PrintedNumbers, ExponentFormStandsAtTheDocumentsSize)
{
    db.exec(QStringLiteral("CREATE TABLE n (id INT PRIMARY KEY, dbl DOUBLE) ENGINE=InnoDB"));
    // 12.5 is the yardstick: an ordinary number in the same column, printed as 12.500 by the
    // format below.
    db.exec(QStringLiteral("INSERT INTO n VALUES (1, 1.7976931348623157e308), (2, 12.5)"));
    AppSettings().SetGridFloatFormat(QStringLiteral("#,###,##0.000"));
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("n"));
    f->OpenData();
    auto *views = static_cast<TDataFrameViews *>(f->Views());
    views->UpdateActions();
    const QString path = FreshDir(QStringLiteral("printed-size")) + QStringLiteral("/n.pdf");
    Export(views, tgPDF, path);
    const ToolRun boxes = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    ASSERT_EQ(boxes.code, 0);
    // Captures the top edge, the bottom edge and the text of each word.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QMap<QString, double> heights;
    for (auto m = word.globalMatch(QString::fromUtf8(boxes.out)); m.hasNext();) {
        const auto w = m.next();
        // The height follows the size of the type and not the length of the word, so a long and a
        // short number can be compared. A text that occurs twice keeps the height of its last
        // occurrence.
        heights[w.captured(3)] = w.captured(2).toDouble() - w.captured(1).toDouble();
    }
    ASSERT_TRUE(heights.contains(QStringLiteral("1.7976931348623157E+308"))) << heights.keys().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(heights.contains(QStringLiteral("12.500")));
    // Type made smaller to fit the column would give the long number a lower height than 12.500.
    EXPECT_DOUBLE_EQ(heights[QStringLiteral("1.7976931348623157E+308")], heights[QStringLiteral("12.500")]);
}

// A FLOAT arrives rounded to 6 significant digits ("123457" for 123456.703125): the documents show
// those digits as the grid does, without the format's decimals that were never sent, and a FLOAT
// whose integer digits the text does not hold in exponent form; a DOUBLE keeps the format whole.
TEST_F(PrintedNumbers, AFloatShowsOnlyTheDigitsTheServerSent)
{
    db.exec(QStringLiteral("CREATE TABLE fl (id INT PRIMARY KEY, f FLOAT, d DOUBLE) ENGINE=InnoDB"));
    // 16777217 is 2^24 + 1, which a FLOAT cannot hold. It arrives as 1.67772e7, six known digits
    // for eight integer places, hence the exponent form. 123456.7 arrives as 123457, whose integer
    // digits are all known, so it is grouped but gets no decimals.
    db.exec(QStringLiteral("INSERT INTO fl VALUES (1, 123456.7, 123456.7), (2, 16777217, 12345.6)"));
    AppSettings().SetGridFloatFormat(QStringLiteral("#,##0.000"));
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("fl"));
    f->OpenData();
    auto *views = static_cast<TDataFrameViews *>(f->Views());
    views->UpdateActions();
    const QStringList shown = {GridCellText(f->DS, f->DS->index(0, 1)), GridCellText(f->DS, f->DS->index(1, 1)),
                               GridCellText(f->DS, f->DS->index(0, 2)), GridCellText(f->DS, f->DS->index(1, 2))};
    // Fatal, because the documents below are measured against these texts. The two FLOATs come
    // first, then the two DOUBLEs.
    ASSERT_EQ(shown, (QStringList{"123,457", "1.67772E+7", "123,456.700", "12,345.600"}));
    const QString folder = FreshDir(QStringLiteral("printed-float"));
    for (int target : {tgPDF, tgRTF, tgHTML, tgLaTeX}) {
        SCOPED_TRACE(target);
        static const char *ext[] = {"xls", "mdb", "doc", "rtf", "htm", "pdf", "txt", "csv", "dif", "slk", "tex"};
        const QString path = folder + QStringLiteral("/fl.") + QLatin1String(ext[target]);
        Export(views, target, path);
        const QStringList words = DocumentWords(target, path);
        for (const QString &text : shown)
            EXPECT_TRUE(words.contains(text)) << text.toStdString() << " in " << words.join(QLatin1Char(' ')).toStdString();
        // These are what the format would make of the received digits if it were applied in full:
        // zeros as decimals, and 1.67772e7 written out as 16,777,200.
        EXPECT_FALSE(words.contains(QStringLiteral("123,457.000")));
        EXPECT_FALSE(words.contains(QStringLiteral("16,777,200.000")));
    }
}

// The workbook's FLOAT cells stay numbers, each shown as the grid shows it (read back as gnumeric
// shows them): no decimal of the format that the server never sent, exponent form where the grid
// uses it; a DOUBLE keeps the format whole.
TEST_F(PrintedNumbers, AWorkbookFloatCellShowsWhatTheGridShows)
{
    db.exec(QStringLiteral("CREATE TABLE fl (id INT PRIMARY KEY, f FLOAT, d DOUBLE) ENGINE=InnoDB"));
    // The FLOATs cover a fraction, a tiny and a huge value, a negative zero, one beyond the exact
    // integers and a negative number. The DOUBLE is NULL in most rows, so empty cells are compared
    // as well.
    db.exec(QStringLiteral("INSERT INTO fl VALUES (1, 123456.7, 123456.7), (2, 0.1, NULL), (3, 1e-30, NULL), "
                           "(4, 3.4028234e38, NULL), (5, -0.0, NULL), (6, 16777217, 16777217), (7, -12345.6, NULL)"));
    const struct {
        const char *format;
        // In the order of the ids. The second format has a section of its own for negatives, so
        // -12345.6 becomes (12345.6), with one decimal instead of three. The third always writes
        // an exponent of at least two digits, so 0.1 becomes 1E-01. Negative zero shows no sign in
        // any of them.
        QStringList floats; // the grid's text of each FLOAT
    } cases[] = {
        {"#,###,##0.00", {"123,457", "0.1", "1E-30", "3.40282E+38", "0", "1.67772E+7", "-12,345.6"}},
        {"0.000;(0.000)", {"123457", "0.1", "1E-30", "3.40282E+38", "0", "1.67772E+7", "(12345.6)"}},
        {"0.00000000E+00", {"1.23457E+05", "1E-01", "1E-30", "3.40282E+38", "0E+00", "1.67772E+07", "-1.23456E+04"}},
    };
    const QString folder = FreshDir(QStringLiteral("workbook-float"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        AppSettings().SetGridFloatFormat(QLatin1String(c.format));
        TDataFrame *f = MakeFrame();
        f->SetTableName(QStringLiteral("fl"));
        f->OpenData();
        auto *views = static_cast<TDataFrameViews *>(f->Views());
        views->UpdateActions();
        const int rows = 7;
        QStringList floats, doubles;
        for (int row = 0; row < rows; ++row) {
            floats << GridCellText(f->DS, f->DS->index(row, 1));
            doubles << GridCellText(f->DS, f->DS->index(row, 2));
        }
        ASSERT_EQ(floats, c.floats);
        // c is a reference into cases, so the difference of the addresses is its index and the
        // files are fl0.xls to fl2.xls. With a copy of the element this would not work.
        const QString path = folder + QStringLiteral("/fl%1.xls").arg(&c - cases);
        Export(views, tgExcel, path);
        const auto shown = xlsout::Ssconvert(path, true);
        ASSERT_EQ(shown.size(), 1u);
        // One row more than the table has, for the captions.
        ASSERT_EQ(int(shown[0].size()), rows + 1);
        const auto cells = xlsout::XlrdCells(xlsout::Xlrd(path)[QStringLiteral("sheets")].toArray()[0].toObject());
        // gnumeric writes its minus sign as U+2212.
        const auto text = [&](int Row, int Col) {
            // The added 1 skips the caption row. A column the row lacks gives an empty text.
            return shown[0][size_t(Row) + 1].value(Col).replace(QChar(0x2212), QLatin1Char('-'));
        };
        for (int row = 0; row < rows; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(text(row, 1), floats[row]);
            EXPECT_EQ(text(row, 2), doubles[row]);
            ASSERT_EQ(cells.count({row + 1, 1}), 1u);
            // The shown text alone could also come from a text cell. Type 2 is xlrd's code for a
            // number, which proves that the cell still holds a value to calculate with.
            EXPECT_EQ(cells.at({row + 1, 1})[2].toInt(), 2) << "a number cell";
        }
        FreeDataFrame(frame);
        frame = nullptr;
    }
}
