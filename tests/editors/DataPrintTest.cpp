#include "tests/sql/DataViewFixtures.h"

#include "editors/EditorReportHooks.h"
#include "platform/db/DbNavigator.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbTableModel.h"
#include "sql/DataGrid.h"
#include "sql/DataViews.h"
#include "tests/kit/ModalDriver.h"

#include <QGraphicsView>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

using dataviewfixtures::DataViewTest;

namespace {

// Every cell text of a report's first page.
QStringList pageTexts(const TPreparedReport &report)
{
    QStringList out;
    if (report.PageCount() == 0)
        return out;
    for (const auto &line : report.PageLines(0))
        for (const auto &cell : line.Cells)
            out << cell.second.trimmed();
    return out;
}

} // namespace

TEST_F(DataViewTest, PrintPageShowsTheCurrentFields)
{
    InstallEditorReportHooks();
    db.exec(QStringLiteral("CREATE TABLE p (alpha INT PRIMARY KEY, beta VARCHAR(10), gamma DATE, pic BLOB)"));
    db.exec(QStringLiteral("INSERT INTO p VALUES (1, 'one', '2024-01-02', x'89504e47'), (2, 'two', NULL, NULL)"));
    TDataFrame *f = MakeFrame();
    f->resize(800, 600);
    f->show();
    ASSERT_TRUE(f->Pages->isTabEnabled(2));
    f->SetSQLText(QStringLiteral("SELECT alpha, beta, gamma, pic FROM p"));
    f->OpenData();
    f->Query()->SetRecNo(2);
    f->Pages->setCurrentIndex(2);
    auto *v = static_cast<TDataFrameViews *>(f->Views());
    ASSERT_NE(v->Preview(), nullptr);
    EXPECT_TRUE(f->paPrint->isVisible());
    EXPECT_FALSE(f->DBNavigator->isVisible());
    EXPECT_EQ(f->Query()->RecNo(), 2);
    QStringList texts = pageTexts(v->Report()->Prepare());
    for (const char *t : {"alpha", "beta", "gamma", "one", "two"})
        EXPECT_TRUE(texts.contains(QLatin1String(t))) << t << " in " << texts.join(QLatin1Char('|')).toStdString();
    // The NULL BLOB prints as the grid shows it: empty; the other one names its content.
    EXPECT_EQ(texts.count(QStringLiteral("(BLOB)")), 1) << texts.join(QLatin1Char('|')).toStdString();
    // The view opens at the top of the first page.
    auto *pageView = v->Preview()->findChild<QGraphicsView *>();
    ASSERT_NE(pageView, nullptr);
    EXPECT_TRUE(modaldriver::WaitUntil([&] { return v->Preview()->pageCount() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(pageView->verticalScrollBar()->value(), pageView->verticalScrollBar()->minimum());

    // Zoom items: a percentage as it stands, a fit as the zoom it gives.
    v->SetZoom(50);
    EXPECT_EQ(v->sbScale->text(), QStringLiteral("50%"));
    EXPECT_DOUBLE_EQ(v->Preview()->zoomFactor(), 0.5);
    v->SetZoom(69);
    EXPECT_EQ(v->sbScale->text(), QString::number(qRound(v->Preview()->zoomFactor() * 100)) + QLatin1Char('%'));

    // Re-run with fewer fields: the print page prints exactly those.
    f->Pages->setCurrentIndex(0);
    EXPECT_TRUE(f->DBNavigator->isVisible());
    f->SetSQLText(QStringLiteral("SELECT beta FROM p"));
    f->OpenData();
    f->Pages->setCurrentIndex(2);
    EXPECT_EQ(v->sbScale->text(), QStringLiteral("100%"));
    texts = pageTexts(v->Report()->Prepare());
    EXPECT_TRUE(texts.contains(QStringLiteral("beta")));
    EXPECT_TRUE(texts.contains(QStringLiteral("two")));
    EXPECT_FALSE(texts.contains(QStringLiteral("alpha")));
    EXPECT_FALSE(texts.contains(QStringLiteral("gamma")));
    EXPECT_TRUE(modaldriver::WaitUntil([&] { return v->Preview()->pageCount() == 1; }));
}

// The print page prints every value as the grid shows it: its numbers whole, its texts as they
// stand, its dates with their fractions of seconds, NULL as the grid's NULL text.
TEST_F(DataViewTest, PrintPagePrintsTheGridsTextOfEveryValue)
{
    InstallEditorReportHooks();
    db.exec(QStringLiteral("CREATE TABLE pv (id INT PRIMARY KEY, d DATE NULL, dt3 DATETIME(3) NULL, t3 TIME(3) NULL, y YEAR NULL, "
                           "ub BIGINT UNSIGNED NULL, dec30 DECIMAL(30,10) NULL, f FLOAT NULL, dbl DOUBLE NULL, b8 BIT(8) NULL, "
                           "e ENUM('Alpha','beta') NULL, s SET('Red','green') NULL, c CHAR(10) NULL, tx TEXT NULL, bl BLOB NULL, "
                           "dt6 DATETIME(6) NULL, ts TIMESTAMP NULL DEFAULT NULL)"));
    db.exec(QStringLiteral("INSERT INTO pv VALUES (1, '1000-01-01', '2024-12-31 23:59:59.123', '-12:30:45.500', 1901, "
                           "18446744073709551615, 12345678901234567890.0123456789, 1.5, -0.125, b'10100101', 'Alpha', "
                           "'Red,green', 'Chars', 'a memo text', x'00ff', '9999-12-31 23:59:59.999999', '2001-02-03 04:05:06'), "
                           "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
    TDataFrame *f = MakeFrame();
    f->resize(1200, 600);
    f->show();
    f->SetTableName(QStringLiteral("pv"));
    f->OpenData();
    const int columns = f->DS->columnCount();
    ASSERT_EQ(columns, 17);
    QList<QStringList> grid;
    for (int r = 0; r < f->DS->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << GridCellText(f->DS, f->DS->index(r, c));
        grid << row;
    }
    // What the grid shows, among them the values that printed otherwise.
    const QString null = AppSettings().GetNullText();
    ASSERT_FALSE(null.isEmpty());
    EXPECT_EQ(grid[0][5], QStringLiteral("18446744073709551615"));
    EXPECT_EQ(grid[0][13], QStringLiteral("a memo text"));
    EXPECT_TRUE(grid[0][2].contains(QLatin1String(":59.123"))) << grid[0][2].toStdString();
    EXPECT_TRUE(grid[0][15].contains(QLatin1String(":59.999999"))) << grid[0][15].toStdString();
    EXPECT_EQ(grid[1][13], null);
    EXPECT_EQ(grid[1][14], QString()) << "a NULL BLOB shows nothing";

    f->Pages->setCurrentIndex(2);
    auto *v = static_cast<TDataFrameViews *>(f->Views());
    ASSERT_NE(v->Report(), nullptr);
    const TPreparedReport report = v->Report()->Prepare();
    ASSERT_GE(report.PageCount(), 1);
    // The page's cells in reading order: the captions, then each row (wrapped over as many lines as
    // the captions), each cell the value the grid shows.
    QStringList printed;
    for (const auto &line : report.PageLines(0))
        for (const auto &cell : line.Cells)
            printed << cell.second.trimmed();
    ASSERT_GE(printed.size(), 3 * columns) << printed.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(printed.mid(0, 3), (QStringList{"id", "d", "dt3"}));
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(printed.mid((r + 1) * columns, columns), grid[r]) << "row " << r + 1;
}

// A statement run while the print page is shown (the SQL Editor's F9 on its Print View): the page
// shows the new statement's rows, not those of the one before; while the data is closed it shows
// no rows at all.
TEST_F(DataViewTest, ANewStatementOnThePrintPageIsPrinted)
{
    InstallEditorReportHooks();
    db.exec(QStringLiteral("CREATE TABLE pn (id INT PRIMARY KEY, word VARCHAR(20))"));
    db.exec(QStringLiteral("INSERT INTO pn VALUES (1, 'earlier'), (2, 'later')"));
    TDataFrame *f = MakeFrame();
    f->resize(800, 600);
    f->show();
    f->SetSQLText(QStringLiteral("SELECT word FROM pn WHERE id = 1"));
    f->OpenData();
    f->Pages->setCurrentIndex(2);
    auto *v = static_cast<TDataFrameViews *>(f->Views());
    // The words of the pages the preview shows, as a printer receives them.
    const auto shownWords = [v] {
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("shown.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        emit v->Preview()->paintRequested(&printer);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished(modaldriver::kPatienceMs));
        return QString::fromUtf8(text.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    };
    ASSERT_NE(v->Preview(), nullptr);
    EXPECT_TRUE(shownWords().contains(QStringLiteral("earlier")));

    f->CloseData();
    EXPECT_FALSE(v->Preview()->isVisible()) << "closed data shows no rows";
    f->SetSQLText(QStringLiteral("SELECT id, word FROM pn WHERE id = 2"));
    f->OpenData();
    EXPECT_EQ(f->Pages->currentIndex(), 2);
    ASSERT_NE(v->Preview(), nullptr);
    EXPECT_TRUE(v->Preview()->isVisible());
    const QStringList words = shownWords();
    EXPECT_TRUE(words.contains(QStringLiteral("later"))) << words.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("id")));
    EXPECT_FALSE(words.contains(QStringLiteral("earlier")));
}
