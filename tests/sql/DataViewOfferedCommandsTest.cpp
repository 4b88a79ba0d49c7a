// What the data grid offers and says: its menu lists as enabled only the commands that can run on
// the shown rows, and a date or time typed that cannot be a value is refused with the reason while
// its editor stays open.
#include "tests/sql/DataViewFixtures.h"

#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbTableModel.h"
#include "sql/DataGrid.h"
#include "sql/DataViews.h"
#include "tests/editors/MessageBoxes.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolTip>

using dataviewfixtures::DataViewTest;

namespace {

TDataFrameViews *views(TDataFrame *f)
{
    return static_cast<TDataFrameViews *>(f->Views());
}

// A right click on a cell; the names of the enabled commands of the menu that came up (its
// submenu's too), which is closed again.
QStringList enabledCommandsAt(TDataFrame *f, int Row, int Column)
{
    const QModelIndex cell = f->DS->index(Row, Column);
    f->dgData->setCurrentIndex(cell);
    const QPoint at = f->dgData->visualRect(cell).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, f->dgData->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(f->dgData->viewport(), &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return {QStringLiteral("(no menu)")};
    QStringList names;
    const std::function<void(QMenu *)> collect = [&](QMenu *m) {
        for (QAction *a : m->actions()) {
            if (a->menu())
                collect(a->menu());
            else if (!a->isSeparator() && a->isEnabled())
                names << a->objectName();
        }
    };
    collect(menu);
    menu->close();
    return names;
}

// The editor the grid has open: the focused widget inside its viewport.
QWidget *cellEditor(TDataFrame *f)
{
    QCoreApplication::processEvents();
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->parentWidget() == f->dgData->viewport())
            return w;
    return nullptr;
}

class DataViewOfferedCommandsTest : public DataViewTest
{
protected:
    void SetUp() override
    {
        DataViewTest::SetUp();
        saved = DataViewOpeners();
        // The commands that other parts of the program carry out, noted when they are run.
        DataViewOpeners().ImportData = [this](TDataFrame *, const QString &Title) { ran << QStringLiteral("import ") + Title; };
        DataViewOpeners().ExportData = [this](TDataFrame *, const QString &Title) { ran << QStringLiteral("export ") + Title; };
        DataViewOpeners().ExportDataAsInsert = [this](TDataFrame *, const QString &) {};
        DataViewOpeners().CopyAllToClipboard = [this](TDataFrame *) {};
    }
    void TearDown() override
    {
        DataViewOpeners() = saved;
        DataViewTest::TearDown();
    }
    TDataFrame *OpenTable(const QString &Name)
    {
        if (frame)
            FreeDataFrame(frame);
        TDataFrame *f = MakeFrame();
        f->resize(900, 400);
        f->SetTableName(Name);
        f->OpenData();
        f->show();
        QApplication::setActiveWindow(f);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
        return f;
    }

    TDataViewOpeners saved;
    QStringList ran;
};

} // namespace

// Tables with and without a key that identifies a row: the commands that write a value into the
// row are offered only where the row can be written; importing (own INSERT statements) and the
// read-only commands are offered on both.
TEST_F(DataViewOfferedCommandsTest, TheMenuOffersOnlyTheCommandsThatCanRun)
{
    const QString definition = QStringLiteral("(name VARCHAR(20) NULL, born DATE NULL, data BLOB NULL%1) ENGINE=InnoDB");
    db.exec(QStringLiteral("CREATE TABLE keyed ") + definition.arg(QStringLiteral(", id INT PRIMARY KEY")));
    db.exec(QStringLiteral("CREATE TABLE unique_key ") + definition.arg(QStringLiteral(", id INT NOT NULL UNIQUE")));
    db.exec(QStringLiteral("CREATE TABLE keyless ") + definition.arg(QString()));
    for (const char *table : {"keyed", "unique_key"})
        db.exec(QStringLiteral("INSERT INTO %1 VALUES ('Ann', '2020-01-02', x'00ff', 1)").arg(QLatin1String(table)));
    db.exec(QStringLiteral("INSERT INTO keyless VALUES ('Ann', '2020-01-02', x'00ff')"));

    const QStringList readOnly = {"aExportData", "aExportAsInsert", "aImportData", "aClipCopy", "aClipCopySelected",
                                  "aQFilterEquals", "aQFilterNotEquals", "aQFilterSmaller", "aQFilterGreater",
                                  "aQFilterSmallerEquals", "aQFilterGreaterEquals", "aSetFilter"};
    struct Case {
        const char *table;
        bool writable;
    } cases[] = {{"keyed", true}, {"unique_key", true}, {"keyless", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        TDataFrame *f = OpenTable(QLatin1String(c.table));
        ASSERT_EQ(f->CanEdit(), c.writable);
        // The name (a text), the date, the BLOB.
        QStringList name = readOnly, born = readOnly;
        if (c.writable) {
            name << "aSetToNull" << "aSetToEmptyString" << "aDeleteRecords";
            born << "aSetToNull" << "aSetToNow" << "aDeleteRecords";
        }
        EXPECT_EQ(enabledCommandsAt(f, 0, 0), name);
        EXPECT_EQ(enabledCommandsAt(f, 0, 1), born);
        const QStringList blob = enabledCommandsAt(f, 0, 2);
        EXPECT_TRUE(blob.contains(QStringLiteral("aEditBlob"))) << blob.join(' ').toStdString();
        EXPECT_EQ(blob.contains(QStringLiteral("aSetToNull")), c.writable);
        EXPECT_EQ(views(f)->aEditBlob->text(), c.writable ? QStringLiteral("&Edit BLOB...") : QStringLiteral("&View BLOB..."));

        // What is offered runs: the import is handed the table, Set To NULL writes the row.
        ran.clear();
        enabledCommandsAt(f, 0, 0);
        views(f)->aImportData->trigger();
        EXPECT_EQ(ran, QStringList{QStringLiteral("import ") + QLatin1String(c.table)});
        MessageBoxes boxes(mrOk);
        enabledCommandsAt(f, 0, 0);
        views(f)->aSetToNull->trigger();
        if (f->IsTransactionActive())
            f->CommitTransaction();
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE name IS NULL").arg(QLatin1String(c.table))),
                  c.writable ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// Enter or Tab on a date or time that cannot be a value of the column: the editor stays open and
// a tip below it says why; Escape then leaves the row as it was.
TEST_F(DataViewOfferedCommandsTest, AnImpossibleDateOrTimeIsRefusedWithTheReason)
{
    db.exec(QStringLiteral("CREATE TABLE dates (id INT PRIMARY KEY, d DATE NULL, dt DATETIME NULL, t TIME NULL) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO dates VALUES (1, '2025-02-03', '2025-02-03 04:05:06', '04:05:06')"));
    struct Case {
        int column;
        const char *typed;
        Qt::Key key;
        const char *says;
    } cases[] = {
        {1, "2025-02-30", Qt::Key_Return, "\"2025-02-30\" is not a valid date. Type it as YYYY-MM-DD"},
        {1, "2025-1", Qt::Key_Tab, "\"2025-1\" is not a valid date."},
        {2, "2024-12-31 24:00:00", Qt::Key_Enter, "\"2024-12-31 24:00:00\" is not a valid date and time."},
        {3, "12:60:00", Qt::Key_Return, "\"12:60:00\" is not a valid time."},
    };
    TDataFrame *f = OpenTable(QStringLiteral("dates"));
    const QString before = db.rows(QStringLiteral("SELECT * FROM dates")).join('|');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        f->dgData->setFocus();
        f->dgData->setCurrentIndex(f->DS->index(0, c.column));
        QTest::keyClick(f->dgData, Qt::Key_F2);
        auto *editor = qobject_cast<TDateTimeCellEdit *>(cellEditor(f));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QLatin1String(c.typed));
        ASSERT_EQ(editor->text(), QLatin1String(c.typed));
        QTest::keyClick(editor, c.key);
        QCoreApplication::processEvents();
        EXPECT_EQ(cellEditor(f), editor) << "the editor stays open";
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_TRUE(QToolTip::text().startsWith(QLatin1String(c.says))) << QToolTip::text().toStdString();
        EXPECT_EQ(editor->toolTip(), QToolTip::text());
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(cellEditor(f), nullptr);
        QToolTip::hideText();
    }
    // The view about to go away with such a text in the editor: no question, the reason, and the
    // editor kept for the text to be mended.
    {
        f->dgData->setCurrentIndex(f->DS->index(0, 1));
        QTest::keyClick(f->dgData, Qt::Key_F2);
        auto *editor = qobject_cast<TDateTimeCellEdit *>(cellEditor(f));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("2025-02-30"));
        MessageBoxes boxes(mrYes);
        EXPECT_TRUE(f->HasUnpostedEdit());
        EXPECT_FALSE(f->AskPostEdit());
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
        EXPECT_EQ(cellEditor(f), editor);
        EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("\"2025-02-30\" is not a valid date.")));
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QToolTip::hideText();
        EXPECT_FALSE(f->HasUnpostedEdit());
    }
    // A whole value is taken without a word.
    f->dgData->setCurrentIndex(f->DS->index(0, 1));
    QTest::keyClick(f->dgData, Qt::Key_F2);
    auto *editor = qobject_cast<TDateTimeCellEdit *>(cellEditor(f));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("2024-02-29"));
    EXPECT_EQ(editor->Refusal(), QString());
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(cellEditor(f), nullptr);
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(f->Query()->FieldByName(QStringLiteral("d")).AsString(), QStringLiteral("2024-02-29"));
    if (f->Query()->IsEditing())
        f->Query()->Cancel();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM dates")).join('|'), before);
}
