/*
 * Drives a table model over a data set and checks that views, cursor and edit buffer stay in step.
 * The first test uses an in-memory set and takes one model through edits, inserts, deletes,
 * sorting, flags and filtering, so its steps depend on the rows left by earlier ones. The other
 * two run against a database server: one scrolls through a streamed result, the other types into
 * cells and watches the UPDATE statements. Edits gather in the data set's buffer and are posted
 * when the row changes.
 */
#include "tests/platform/DbFixture.h"

#include "platform/db/DbMemDataSet.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbTableModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {
// Collects what QAbstractItemModelTester finds wrong while it lives.
class ModelChecks
{
public:
    // The failure list is shared by every instance, so it is emptied here; read it while the
    // object lives or before the next one is built.
    explicit ModelChecks(QAbstractItemModel *model)
    {
        Failures().clear();
        // Qt takes a plain function pointer here, so the lambda can't capture anything; that is
        // why the list sits behind a static function.
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && text.contains(QLatin1String("FAIL")))
                Failures() << text;
        });
        // Built after the handler is installed, so that failures found during construction are
        // collected too. Warning mode logs them instead of aborting.
        m_tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelChecks() { qInstallMessageHandler(m_previous); }
    static QStringList &Failures()
    {
        static QStringList failures;
        return failures;
    }

private:
    QtMessageHandler m_previous;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

QStringList Column(const QAbstractItemModel &model, int column)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, column).data().toString();
    return out;
}
} // namespace

TEST(DbTableModel, FollowsTheDataSetItShows)
{
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    set.AddFieldDef(QStringLiteral("name"), DbFieldType::String, 12);
    set.AddFieldDef(QStringLiteral("amount"), DbFieldType::Float);
    set.Open();
    // Amounts become 1.5, 3 and 4.5, so the row with index 1 holds exactly 3.
    for (int i = 1; i <= 3; ++i)
        set.AppendRecord({i, QStringLiteral("n%1").arg(i), i * 1.5});
    set.First();

    DbTableModel model(&set);
    ModelChecks checks(&model);
    QTableView view;
    view.setModel(&model);
    // Without this binding, selecting a row in the view would not move the data set's cursor. Rows
    // count from 0 and RecNo from 1, so row 2 is record 3.
    model.BindSelectionModel(view.selectionModel());
    QSignalSpy errors(&model, &DbTableModel::errorOccurred);

    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
    set.FieldByName(QStringLiteral("name")).SetDisplayLabel(QStringLiteral("Name"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model.index(1, 2).data().toString(), QStringLiteral("3"));
    // Display gives the text "3", while ValueRole gives the number itself.
    EXPECT_EQ(model.index(1, 2).data(DbTableModel::ValueRole), QVariant(3.0));
    EXPECT_EQ(model.index(1, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);

    // The view's current row and the cursor move together.
    view.setCurrentIndex(model.index(2, 0));
    EXPECT_EQ(set.RecNo(), 3);
    set.First();
    EXPECT_EQ(view.currentIndex().row(), 0);

    // Edits, inserts and deletes through the model.
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("edited")));
    EXPECT_EQ(set.State(), DbDataSetState::Edit);
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("edited")); // the buffer shows
    EXPECT_FALSE(model.setData(model.index(1, 0), QStringLiteral("one")));    // no number
    EXPECT_EQ(errors.count(), 1);
    // Sets the amount to null in the same pending edit as the name, so both are posted together.
    EXPECT_TRUE(model.setData(model.index(1, 2), true, DbTableModel::NullRole));
    EXPECT_TRUE(model.insertRows(0, 1)); // moving to row 0 posts row 1 first
    EXPECT_EQ(set.State(), DbDataSetState::Insert);
    EXPECT_TRUE(model.setData(model.index(0, 0), 0));
    EXPECT_TRUE(model.insertRows(model.rowCount(), 1)); // append: posts the new one
    // Drops just the appended row. The record with id 0 was posted when the append began, so four
    // rows remain.
    set.Cancel();
    EXPECT_EQ(Column(model, 0), (QStringList{"0", "1", "2", "3"}));
    // The insert at the top moved the edited record from row 1 to row 2. The new record was given
    // no name, so its text is empty.
    EXPECT_EQ(Column(model, 1), (QStringList{"", "n1", "edited", "n3"}));
    EXPECT_TRUE(model.index(2, 2).data(DbTableModel::NullRole).toBool());
    // Takes out ids 1 and 2, the second and third rows.
    EXPECT_TRUE(model.removeRows(1, 2));
    EXPECT_EQ(Column(model, 0), (QStringList{"0", "3"}));

    // Sorting through the data set; a negative column is the natural order.
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(Column(model, 0), (QStringList{"3", "0"}));
    EXPECT_EQ(set.SortOrder(), DbSortOrder::Descending);
    model.sort(-1);
    EXPECT_EQ(Column(model, 0), (QStringList{"0", "3"}));

    // Flags follow the data set and the fields; hidden fields have no column.
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    set.FieldByName(QStringLiteral("name")).SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // Column 0 is tested next because its own field is still writable, so the refusal comes from
    // the data set.
    set.SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    set.FieldByName(QStringLiteral("id")).SetVisible(false);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.FieldAt(0)->FieldName(), QStringLiteral("name"));

    // The record with id 0 never got an amount and matches; id 3 has 4.5 and is filtered out.
    set.SetFilter(QStringLiteral("amount IS NULL"));
    set.SetFiltered(true);
    EXPECT_EQ(model.rowCount(), 1);
    set.Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_TRUE(ModelChecks::Failures().isEmpty()) << ModelChecks::Failures().join('\n').toStdString();
}

namespace {
// The set is declared after the session it uses, so it is destroyed first.
class TableModelOnServer : public DbFixture
{
protected:
    DbSession session{&connection};
    DbQueryDataSet set{&session};
};
} // namespace

TEST_F(TableModelOnServer, AStreamedResultGrowsInBatchesWhileScrolling)
{
    db.exec(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(20))"));
    // seq_1_to_100000 is a virtual table of MariaDB's Sequence engine, which yields the numbers
    // without a loop of inserts.
    db.exec(QStringLiteral("INSERT INTO big SELECT seq, CONCAT('row ', seq) FROM seq_1_to_100000"));
    set.SetStoreResult(false);
    set.SetSQL(QStringLiteral("SELECT * FROM big ORDER BY id"));
    set.Open();
    DbTableModel model(&set);
    QTableView view;
    view.resize(400, 300);
    view.setModel(&model);
    view.show();
    QApplication::processEvents();

    std::vector<int> counts{model.rowCount()};
    // Reaching the end of the scroll bar makes the view ask the model for more rows. Each new row
    // count is noted once.
    while (model.canFetchMore(QModelIndex()) && counts.size() < 1000) {
        view.scrollToBottom();
        QApplication::processEvents();
        if (model.rowCount() != counts.back())
            counts.push_back(model.rowCount());
    }
    EXPECT_EQ(counts.front(), 1000);
    EXPECT_EQ(counts.back(), 100000);
    // 100000 rows in batches of 1000 give 100 counts, the first batch included.
    EXPECT_EQ(counts.size(), 100u);
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_EQ(counts[i] - counts[i - 1], 1000) << i;
    view.scrollToBottom();
    QApplication::processEvents();
    // A point just inside the bottom left corner falls on the last visible row.
    const QModelIndex lastShown = view.indexAt(QPoint(1, view.viewport()->height() - 2));
    EXPECT_EQ(lastShown.row(), 99999);
    EXPECT_EQ(lastShown.siblingAtColumn(1).data().toString(), QStringLiteral("row 100000"));
}

TEST_F(TableModelOnServer, ACellEditedWithKeysIsPostedWhenTheRowChanges)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1,'one'),(2,'two'),(3,'three')"));
    set.SetSQL(QStringLiteral("SELECT * FROM t ORDER BY id"));
    set.Open();
    DbTableModel model(&set);
    QTableView view;
    view.setModel(&model);
    model.BindSelectionModel(view.selectionModel());
    view.show();
    view.activateWindow();
    view.setFocus();
    QSignalSpy errors(&model, &DbTableModel::errorOccurred);

    QStringList updates;
    const int id = DbMonitor::Instance().Subscribe([&](const DbMonitorEvent &e) {
        if (e.Sql.startsWith(QLatin1String("UPDATE")))
            updates << e.Sql;
    });
    // ASSERT_NE returns from the function it stands in, so this lambda must return void.
    auto type = [&](int row, int column, const QString &text) {
        view.setCurrentIndex(model.index(row, column));
        QTest::keyClick(&view, Qt::Key_F2);
        QLineEdit *editor = nullptr; // the open one, not an earlier one about to be deleted
        for (QLineEdit *e : view.findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // Return commits the editor's text to the model but leaves the row current, so nothing is
        // posted yet.
        QTest::keyClick(editor, Qt::Key_Return);
    };

    type(0, 1, QStringLiteral("uno"));
    EXPECT_TRUE(updates.isEmpty()); // held in the buffer until the row changes
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_EQ(updates.size(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT name FROM t WHERE id = 1")), QStringLiteral("uno"));

    // A refused post keeps the row, its cell's text and the edit.
    type(1, 0, QStringLiteral("1"));
    QTest::keyClick(&view, Qt::Key_Down);
    // Asserted rather than expected, because the next line reads the first error and needs one to
    // exist.
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.first().first().toString().contains(QLatin1String("Duplicate entry")));
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(set.State(), DbDataSetState::Edit);
    set.Cancel();
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("2"));
    DbMonitor::Instance().Unsubscribe(id);
    // The refused UPDATE is counted as well: the monitor reports the statement even though the
    // server rejected it.
    EXPECT_EQ(updates.size(), 2);
}
