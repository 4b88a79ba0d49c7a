#include "tests/sql/DataViewFixtures.h"

#include "editors/EditorReportHooks.h"
#include "platform/db/DbNavigator.h"
#include "platform/db/DbQueryDataSet.h"
#include "sql/DataViews.h"
#include "tests/kit/ModalDriver.h"

#include <QGraphicsView>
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
