// A quick filter set on one result of the SQL Editor and the statements run after it: each new
// statement's result shows all its rows, whatever columns it has.
#include "tests/sql/SQLEditorFixtures.h"

#include "platform/bars/ActionList.h"
#include "platform/classes/StatusBar.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbTableModel.h"
#include "sql/DataViews.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>

using sqleditorfixtures::SQLEditorTest;

namespace {

// The grid's rows of a column, joined by ",".
QString shownColumn(TDataFrame *f, int Column)
{
    QStringList out;
    for (int r = 0; r < f->DS->rowCount(); ++r)
        out << f->DS->index(r, Column).data(Qt::DisplayRole).toString();
    return out.join(QLatin1Char(','));
}

// A right click on a cell of the grid; the menu that came up.
QMenu *contextMenuAt(TDataFrame *f, int Row, int Column)
{
    const QModelIndex cell = f->DS->index(Row, Column);
    f->dgData->setCurrentIndex(cell);
    const QPoint at = f->dgData->visualRect(cell).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, f->dgData->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(f->dgData->viewport(), &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

} // namespace

TEST_F(SQLEditorTest, AStatementRunAfterAQuickFilterShowsAllItsRows)
{
    db.exec(QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(20), city VARCHAR(20)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO customers VALUES (1,'Ann','Oslo'),(2,'Bo','Rome'),(3,'Cy','Oslo'),(4,'Di',NULL)"));
    // The next statement after "city = 'Oslo'": its text -> the first column it shows.
    struct Case {
        const char *next;
        const char *ids;
    } cases[] = {
        {"SELECT id, name FROM customers", "1,2,3,4"},          // the filtered column is gone
        {"SELECT id, name, city FROM customers", "1,2,3,4"},    // the same statement again
        {"SELECT city, id FROM customers ORDER BY id", "Oslo,Rome,Oslo,"}, // the column elsewhere
    };
    TfmSQLEditor *w = Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.next);
        Run(w, QStringLiteral("SELECT id, name, city FROM customers ORDER BY id"));
        TDataFrame *f = w->DataFrame;
        ASSERT_TRUE(f && f->IsDataActive());
        auto *views = static_cast<TDataFrameViews *>(f->Views());
        QMenu *menu = contextMenuAt(f, 0, 2);
        ASSERT_EQ(menu, views->pmData);
        ASSERT_TRUE(views->aQFilterEquals->isEnabled());
        menu->close();
        views->aQFilterEquals->trigger();
        ASSERT_EQ(shownColumn(f, 0), QStringLiteral("1,3"));
        ASSERT_EQ(f->stData->PanelText(2), QStringLiteral("Filtered"));

        Run(w, QString::fromLatin1(c.next));
        f = w->DataFrame;
        views = static_cast<TDataFrameViews *>(f->Views());
        EXPECT_TRUE(Message(w).startsWith(QStringLiteral("4 rows fetched"))) << Message(w).toStdString();
        EXPECT_EQ(shownColumn(f, 0), QString::fromLatin1(c.ids));
        EXPECT_FALSE(f->Query()->Filtered());
        EXPECT_TRUE(f->Query()->Filter().isEmpty());
        EXPECT_EQ(f->stData->PanelText(2), QString()) << "no Filtered mark";
        contextMenuAt(f, 0, 0);
        EXPECT_FALSE(views->aDisableFilter->isEnabled()) << "nothing to disable";
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
}
