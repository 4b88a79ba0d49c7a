// The data grid's in-place editors over a table of every common column type, driven by keys: a
// value the user did not change is never written, and a typed value reaches the server as typed.

#include "tests/sql/DataViewFixtures.h"

#include "platform/classes/StatusBar.h"
#include "platform/db/DbNavigator.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbTableModel.h"
#include "sql/DataGrid.h"
#include "sql/DataViews.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using dataviewfixtures::DataViewTest;

namespace {

// The table's columns as the snapshots read them: exact texts, bits as numbers, bytes in hex.
const char *const kColumns[] = {"id", "d", "dt6", "ts", "t3", "y", "ub", "dec30", "f", "dbl", "b8", "e", "s", "c", "tx", "bl", "dflt"};
constexpr int kColumnCount = int(std::size(kColumns));
const char kSelect[] = "SELECT id, d, dt6, ts, t3, y, ub, dec30, f, dbl, b8 + 0, e, s, c, tx, HEX(bl), dflt FROM every ORDER BY id";

int columnOf(const QString &Name)
{
    for (int i = 0; i < kColumnCount; ++i)
        if (Name == QLatin1String(kColumns[i]))
            return i;
    return -1;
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

// The statements that wrote to the table.
QStringList writes(const MonitorLog &log)
{
    QStringList out;
    for (const QString &s : log.Sent())
        if (s.startsWith(QLatin1String("UPDATE")) || s.startsWith(QLatin1String("INSERT")) || s.startsWith(QLatin1String("DELETE")))
            out << s;
    return out;
}

class DataGridEditTest : public DataViewTest
{
protected:
    void SetUp() override
    {
        DataViewTest::SetUp();
        db.exec(QStringLiteral(
            "CREATE TABLE every (id INT PRIMARY KEY, d DATE NULL, dt6 DATETIME(6) NULL, ts TIMESTAMP NULL DEFAULT NULL, "
            "t3 TIME(3) NULL, y YEAR NULL, ub BIGINT UNSIGNED NULL, dec30 DECIMAL(30,10) NULL, f FLOAT NULL, dbl DOUBLE NULL, "
            "b8 BIT(8) NULL, e ENUM('Alpha','beta','GAMMA') NULL, s SET('Red','green','BLUE') NULL, c CHAR(10) NULL, "
            "tx TEXT NULL, bl BLOB NULL, dflt VARCHAR(10) NOT NULL DEFAULT 'dflt') ENGINE=InnoDB"));
        db.exec(QStringLiteral(
            "INSERT INTO every VALUES "
            "(1, '1000-01-01', '2024-02-29 23:59:59.123456', '2024-12-31 23:59:59', '-12:30:45.500', 1901, "
            "18446744073709551615, 12345678901234567890.0123456789, 1.5, 3.141592653589793, b'10100101', 'Alpha', "
            "'Red,BLUE', 'Chars', 'first\\nline', x'00ff', 'one'), "
            "(2, '9999-12-31', '1000-01-01 00:00:00.000001', '2001-02-03 04:05:06', '838:59:59.999', 2155, 0, "
            "-0.0000000001, -3.25, -1e300, b'0', 'GAMMA', '', 'x', '', x'', 'two'), "
            "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'three'), "
            "(4, '0000-00-00', '0000-00-00 00:00:00', NULL, '00:00:00', 0, 1, 0, 0, 0, b'11111111', 'beta', "
            "'green', '', 'zero', NULL, '')"));
    }

    TDataFrame *OpenTable()
    {
        TDataFrame *f = MakeFrame();
        f->resize(1400, 500);
        f->SetTableName(QStringLiteral("every"));
        f->OpenData();
        f->show();
        QApplication::setActiveWindow(f);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
        f->dgData->setFocus();
        return f;
    }

    QStringList Snapshot() { return db.rows(QLatin1String(kSelect)); }
    QString Checksum() { return db.rows(QStringLiteral("CHECKSUM TABLE every")).join(QLatin1Char(';')); }

    // Posts the row being edited and commits, as the navigator's Post and the window's Commit do.
    void PostAndCommit(TDataFrame *f)
    {
        f->dgData->setCurrentIndex(f->DS->index(f->dgData->currentIndex().row(), 0));
        QCoreApplication::processEvents();
        if (f->Query()->IsEditing())
            QTest::mouseClick(f->DBNavigator->ButtonAt(DbNavigator::nbPost), Qt::LeftButton);
        EXPECT_FALSE(f->Query()->IsEditing());
        if (f->IsTransactionActive())
            f->CommitTransaction();
    }
};

} // namespace

// Every cell's editor opened with F2 and left with Tab or Enter without typing: not one value
// changes, and nothing is written.
TEST_F(DataGridEditTest, PassingThroughEveryEditorChangesNoValue)
{
    const QStringList before = Snapshot();
    const QString checksum = Checksum();
    TDataFrame *f = OpenTable();
    ASSERT_EQ(f->DS->columnCount(), kColumnCount);
    MonitorLog log;
    for (Qt::Key leave : {Qt::Key_Tab, Qt::Key_Return}) {
        for (int r = 0; r < f->DS->rowCount(); ++r) {
            for (int c = 0; c < kColumnCount; ++c) {
                // Moving on closes an editor the last key opened, as a click on the cell does.
                f->dgData->setCurrentIndex(f->DS->index(r, c));
                QTest::keyClick(f->dgData, Qt::Key_F2);
                QWidget *editor = cellEditor(f);
                if (QLatin1String(kColumns[c]) == QLatin1String("bl")) {
                    EXPECT_EQ(editor, nullptr) << "a BLOB is not edited in place";
                    continue;
                }
                ASSERT_NE(editor, nullptr) << kColumns[c] << " row " << r;
                QTest::keyClick(editor, leave);
                QCoreApplication::processEvents();
            }
        }
        PostAndCommit(f);
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Checksum(), checksum);
    EXPECT_EQ(writes(log), QStringList());
}

// Escape in the grid does what the navigator's Cancel does: with a cell's editor open the first
// one drops what was typed there, and once no editor is open it drops the row's edit, the cells
// typed before included; nothing reaches the server, and the grid shows the stored row again.
TEST_F(DataGridEditTest, EscapeDropsTheRowsEditAsCancelDoes)
{
    const QStringList before = Snapshot();
    TDataFrame *f = OpenTable();
    MonitorLog log;
    const int c = columnOf(QStringLiteral("c"));
    const int tx = columnOf(QStringLiteral("tx"));
    const auto shownRow = [f] {
        QStringList cells;
        for (int column = 0; column < kColumnCount; ++column)
            cells << f->DS->index(0, column).data().toString();
        return cells;
    };
    const QStringList shown = shownRow();
    const auto type = [&](int Column, const char *Text) {
        f->dgData->setCurrentIndex(f->DS->index(0, Column));
        QTest::keyClick(f->dgData, Qt::Key_F2);
        QWidget *editor = cellEditor(f);
        EXPECT_NE(editor, nullptr);
        if (qobject_cast<QPlainTextEdit *>(editor))
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QLatin1String(Text));
        return editor;
    };
    for (const bool editorOpen : {false, true}) {
        SCOPED_TRACE(editorOpen ? "with an editor open" : "with no editor open");
        QTest::keyClick(type(c, "Typed"), Qt::Key_Tab);
        ASSERT_TRUE(f->Query()->IsEditing());
        if (editorOpen)
            type(tx, "dropped");
        // Escape in an open editor (the next cell's too, where moving opens one) drops only
        // what it holds.
        while (QWidget *editor = cellEditor(f)) {
            QTest::keyClick(editor, Qt::Key_Escape);
            ASSERT_NE(cellEditor(f), editor);
            EXPECT_TRUE(f->Query()->IsEditing()) << "an open editor's Escape drops only its text";
            EXPECT_EQ(f->DS->index(0, c).data().toString(), QStringLiteral("Typed"));
        }
        ASSERT_EQ(QApplication::focusWidget(), f->dgData);
        QTest::keyClick(f->dgData, Qt::Key_Escape);
        EXPECT_FALSE(f->Query()->IsEditing());
        EXPECT_EQ(shownRow(), shown);
    }
    PostAndCommit(f);
    EXPECT_EQ(writes(log), QStringList());
    EXPECT_EQ(Snapshot(), before);
}

// A DECIMAL typed with more places than its column holds is rounded by the server; once the row is
// posted the status bar says so, naming the column, its scale and the value stored, which is what
// the server then holds. A value within the scale says nothing.
TEST_F(DataGridEditTest, ADecimalRoundedToItsScaleIsSaidInTheStatusBar)
{
    const struct {
        const char *typed;
        const char *stored; // nullptr: stored as typed, and nothing said
    } cases[] = {
        {"1.123456789049", "1.1234567890"},
        {"-0.99999999995", "-1.0000000000"},
        {"0.00000000004", "0.0000000000"},
        {"2.5", nullptr},
    };
    TDataFrame *f = OpenTable();
    const int c = columnOf(QStringLiteral("dec30"));
    for (const auto &k : cases) {
        SCOPED_TRACE(k.typed);
        f->stData->SetPanelText(0, QString());
        f->dgData->setCurrentIndex(f->DS->index(0, c));
        QTest::keyClick(f->dgData, Qt::Key_F2);
        QWidget *editor = cellEditor(f);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QLatin1String(k.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        PostAndCommit(f);
        const QString stored = Snapshot().value(0).split(QLatin1Char('|')).value(c);
        if (k.stored) {
            EXPECT_EQ(stored, QLatin1String(k.stored));
            EXPECT_EQ(f->stData->PanelText(0), QStringLiteral("dec30 holds 10 decimals: %1 is stored as %2.")
                                                    .arg(QLatin1String(k.typed), stored));
        } else {
            EXPECT_EQ(stored, QStringLiteral("2.5000000000"));
            EXPECT_EQ(f->stData->PanelText(0), QString());
        }
    }
}

// One value typed into each kind of editor: only that cell changes, to the value typed, and the
// statement names only its column.
TEST_F(DataGridEditTest, ATypedValueChangesOnlyItsCell)
{
    struct Case {
        int row;
        const char *column;
        const char *typed;
        const char *stored;
    } cases[] = {
        {0, "d", "2000-06-15", "2000-06-15"},
        {2, "d", "1000-01-01", "1000-01-01"},
        {1, "d", "0000-00-00", "0000-00-00"},
        {0, "dt6", "2024-02-29 23:59:58.654321", "2024-02-29 23:59:58.654321"},
        {1, "dt6", "9999-12-31 23:59:59.999999", "9999-12-31 23:59:59.999999"},
        {0, "ts", "2010-10-10 10:10:10", "2010-10-10 10:10:10"},
        {0, "t3", "-100:00:01.250", "-100:00:01.250"},
        {2, "t3", "25:00:00", "25:00:00.000"},
        {0, "y", "1999", "1999"},
        {0, "ub", "18446744073709551614", "18446744073709551614"},
        {0, "dec30", "-98765432109876543210.0123456789", "-98765432109876543210.0123456789"},
        {0, "f", "2.5", "2.5"},
        {0, "dbl", "-0.125", "-0.125"},
        {0, "b8", "7", "7"},
        {0, "e", "beta", "beta"},
        {0, "s", "Red,green", "Red,green"},
        {0, "c", "Typed", "Typed"},
        {0, "tx", "line one", "line one"},
        {2, "tx", "was null", "was null"},
    };
    TDataFrame *f = OpenTable();
    QStringList expected = Snapshot();
    for (const Case &k : cases) {
        const int c = columnOf(QLatin1String(k.column));
        ASSERT_GE(c, 0) << k.column;
        MonitorLog log;
        f->dgData->setCurrentIndex(f->DS->index(k.row, c));
        QTest::keyClick(f->dgData, Qt::Key_F2);
        QWidget *editor = cellEditor(f);
        ASSERT_NE(editor, nullptr) << k.column;
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            QTest::keyClicks(combo, QLatin1String(k.typed));
        } else {
            // A line editor opens with its text selected; a memo's is selected by hand.
            if (qobject_cast<QPlainTextEdit *>(editor))
                QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QLatin1String(k.typed));
        }
        QTest::keyClick(editor, Qt::Key_Tab);
        PostAndCommit(f);

        QStringList row = expected[k.row].split(QLatin1Char('|'));
        row[c] = QLatin1String(k.stored);
        expected[k.row] = row.join(QLatin1Char('|'));
        EXPECT_EQ(Snapshot(), expected) << k.column << " " << k.typed;
        const QStringList sent = writes(log);
        ASSERT_EQ(sent.size(), 1) << k.column << "\n" << sent.join(QLatin1Char('\n')).toStdString();
        const QString set = sent[0].section(QLatin1String(" SET "), 1).section(QLatin1String(" WHERE "), 0, 0);
        EXPECT_TRUE(set.startsWith(QLatin1Char('`') + QLatin1String(k.column) + QLatin1String("` = "))) << set.toStdString();
        EXPECT_EQ(set.count(QLatin1Char('`')), 2) << "one column named: " << set.toStdString();
        // Back with the new value for the next case.
        expected = Snapshot();
    }
}

// The date and time editors read every form the server stores and write the server's own form.
TEST(DataGridDateText, ServerValuesAreReadInTheirWholeRange)
{
    struct Case {
        DbFieldType type;
        const char *text;
        const char *value; // nullptr: not a value of the type
    } cases[] = {
        {DbFieldType::Date, "1000-01-01", "1000-01-01"},
        {DbFieldType::Date, "9999-12-31", "9999-12-31"},
        {DbFieldType::Date, "0000-00-00", "0000-00-00"},
        {DbFieldType::Date, "2024-00-15", "2024-00-15"}, // zeros in a date: the server's sql_mode decides
        {DbFieldType::Date, "2024-02-29", "2024-02-29"},
        {DbFieldType::Date, "2023-02-29", nullptr},
        {DbFieldType::Date, "2025-2-3", "2025-02-03"},
        {DbFieldType::Date, " 2025/02/03 ", "2025-02-03"},
        {DbFieldType::Date, "24-01-05", nullptr},
        {DbFieldType::Date, "2024-13-01", nullptr},
        {DbFieldType::Date, "2024-01-32", nullptr},
        {DbFieldType::Date, "2024-01-05 10:00:00", nullptr},
        {DbFieldType::Date, "", nullptr},
        {DbFieldType::DateTime, "2024-12-31 23:59:59.123", "2024-12-31 23:59:59.123"},
        {DbFieldType::DateTime, "1000-01-01 00:00:00.000001", "1000-01-01 00:00:00.000001"},
        {DbFieldType::DateTime, "0000-00-00 00:00:00", "0000-00-00 00:00:00"},
        {DbFieldType::DateTime, "2024-12-31T08:09:10", "2024-12-31 08:09:10"},
        {DbFieldType::DateTime, "2024-12-31", "2024-12-31 00:00:00"},
        {DbFieldType::DateTime, "2024-12-31 24:00:00", nullptr},
        {DbFieldType::DateTime, "2024-12-31 23:59:59.1234567", nullptr},
        {DbFieldType::DateTime, "2024-12-31 23:59:59.", nullptr},
        {DbFieldType::Time, "-838:59:59.999999", "-838:59:59.999999"},
        {DbFieldType::Time, "838:59:59", "838:59:59"},
        {DbFieldType::Time, "839:00:00", nullptr},
        {DbFieldType::Time, "-12:30:45.500", "-12:30:45.500"},
        {DbFieldType::Time, "5:6", "05:06:00"},
        {DbFieldType::Time, "12:60:00", nullptr},
        {DbFieldType::Time, "--1:00:00", nullptr},
        {DbFieldType::Time, "2024-12-31 10:00:00", nullptr},
    };
    for (const Case &c : cases) {
        QString value;
        const bool read = DbReadServerDateTime(QLatin1String(c.text), c.type, &value);
        EXPECT_EQ(read, c.value != nullptr) << c.text;
        if (read && c.value) {
            EXPECT_EQ(value, QLatin1String(c.value)) << c.text;
        }
    }
}

// Text that is no whole value yet keeps the editor open and is never written; the calendar
// changes a date-time's date and keeps its time to the microsecond.
TEST_F(DataGridEditTest, TheDateEditorTakesOnlyWholeValuesAndKeepsTheTimeOfAPickedDate)
{
    const QStringList before = Snapshot();
    TDataFrame *f = OpenTable();
    const int d = columnOf(QStringLiteral("d")), dt6 = columnOf(QStringLiteral("dt6"));

    f->dgData->setCurrentIndex(f->DS->index(0, d));
    QTest::keyClick(f->dgData, Qt::Key_F2);
    auto *editor = qobject_cast<TDateTimeCellEdit *>(cellEditor(f));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("1000-01-01"));
    QTest::keyClicks(editor, QStringLiteral("2024-1x"));
    EXPECT_EQ(editor->text(), QStringLiteral("2024-1")) << "a letter is not taken";
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(cellEditor(f), editor) << "Tab does not leave an incomplete date";
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(cellEditor(f), nullptr);
    PostAndCommit(f);
    EXPECT_EQ(Snapshot(), before);

    // A NULL date-time opens empty.
    f->dgData->setCurrentIndex(f->DS->index(2, dt6));
    QTest::keyClick(f->dgData, Qt::Key_F2);
    editor = qobject_cast<TDateTimeCellEdit *>(cellEditor(f));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QString());
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();

    f->dgData->setCurrentIndex(f->DS->index(0, dt6));
    QTest::keyClick(f->dgData, Qt::Key_F2);
    editor = qobject_cast<TDateTimeCellEdit *>(cellEditor(f));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_F4);
    QCalendarWidget *calendar = editor->Calendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 2, 29));
    EXPECT_EQ(calendar->minimumDate(), QDate(1000, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(9999, 12, 31));
    calendar->setSelectedDate(QDate(2020, 5, 17));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("2020-05-17 23:59:59.123456"));
    QTest::keyClick(editor, Qt::Key_Tab);
    PostAndCommit(f);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT dt6 FROM every WHERE id = 1")), QStringLiteral("2020-05-17 23:59:59.123456"));
}

// The form view shows every date and time as the grid's editor does, and writes only what is typed:
// a new date typed over a date-time's date keeps its time to the microsecond.
TEST_F(DataGridEditTest, TheFormViewShowsEveryDateAndTimeAndWritesOnlyWhatIsTyped)
{
    const QStringList before = Snapshot();
    TDataFrame *f = OpenTable();
    auto *views = static_cast<TDataFrameViews *>(f->Views());
    f->Pages->setCurrentIndex(1);
    QCoreApplication::processEvents();
    const auto editor = [&](const char *name) { return qobject_cast<TDateTimeCellEdit *>(views->FormEditor(QLatin1String(name))); };
    const struct {
        int row;
        const char *column;
        const char *shown;
    } cases[] = {
        {1, "d", "1000-01-01"}, {1, "dt6", "2024-02-29 23:59:59.123456"}, {1, "ts", "2024-12-31 23:59:59"},
        {1, "t3", "-12:30:45.500"}, {2, "t3", "838:59:59.999"}, {3, "dt6", ""}, {3, "t3", ""}, {4, "d", "0000-00-00"},
    };
    for (const auto &c : cases) {
        f->Query()->SetRecNo(c.row);
        QCoreApplication::processEvents();
        ASSERT_NE(editor(c.column), nullptr) << c.column;
        EXPECT_EQ(editor(c.column)->text(), QLatin1String(c.shown)) << c.column << " row " << c.row;
    }
    EXPECT_FALSE(f->Query()->IsEditing());
    EXPECT_EQ(Snapshot(), before);

    f->Query()->SetRecNo(1);
    QCoreApplication::processEvents();
    TDateTimeCellEdit *dt6 = editor("dt6");
    dt6->setFocus();
    dt6->setSelection(0, 10);
    QTest::keyClicks(dt6, QStringLiteral("2021-03-04"));
    ASSERT_TRUE(f->Query()->Post());
    f->CommitTransaction();
    QStringList expected = before;
    expected[0].replace(QStringLiteral("2024-02-29 23:59:59.123456"), QStringLiteral("2021-03-04 23:59:59.123456"));
    EXPECT_EQ(Snapshot(), expected);
}

// A new row whose key alone is typed, the other cells passed with Tab: the INSERT names the key
// only, so the other columns are NULL or their defaults.
TEST_F(DataGridEditTest, ANewRowWritesOnlyItsTypedColumns)
{
    TDataFrame *f = OpenTable();
    MonitorLog log;
    f->dgData->setCurrentIndex(f->DS->index(1, 0));
    QTest::mouseClick(f->DBNavigator->ButtonAt(DbNavigator::nbInsert), Qt::LeftButton);
    ASSERT_EQ(f->Query()->State(), DbDataSetState::Insert);
    const int row = f->DS->CurrentRow();
    f->dgData->setCurrentIndex(f->DS->index(row, 0));
    QTest::keyClick(f->dgData, Qt::Key_F2);
    QWidget *editor = cellEditor(f);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("9"));
    // Tab on through every other cell of the row, and on to the next row, which posts it.
    for (int c = 0; c < kColumnCount; ++c) {
        ASSERT_EQ(f->dgData->currentIndex().row(), row);
        ASSERT_EQ(f->dgData->currentIndex().column(), c);
        editor = cellEditor(f);
        if (!editor) {
            QTest::keyClick(f->dgData, Qt::Key_F2);
            editor = cellEditor(f);
        }
        QTest::keyClick(editor ? editor : static_cast<QWidget *>(f->dgData), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    EXPECT_NE(f->dgData->currentIndex().row(), row);
    PostAndCommit(f);
    EXPECT_EQ(Snapshot().value(4),
              QStringLiteral("9|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|dflt"));
    QStringList inserts = writes(log);
    ASSERT_EQ(inserts.size(), 1) << inserts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(inserts[0].startsWith(QLatin1String("INSERT INTO ")));
    EXPECT_TRUE(inserts[0].endsWith(QLatin1String(" (`id`) VALUES (9)"))) << inserts[0].toStdString();
}

// Enter ends a memo's edit as in every other column and adds nothing; Ctrl+Enter types a line
// break.
TEST_F(DataGridEditTest, EnterEndsAMemoEditAndCtrlEnterBreaksTheLine)
{
    TDataFrame *f = OpenTable();
    const int tx = columnOf(QStringLiteral("tx"));
    const struct {
        int row;
        QList<QPair<QString, Qt::KeyboardModifiers>> keys; // text typed, then Enter with the modifiers
        const char *stored;
    } cases[] = {
        {0, {{QStringLiteral("first-edited"), Qt::NoModifier}}, "first-edited"},
        {1, {{QStringLiteral("one"), Qt::ControlModifier}, {QStringLiteral("two"), Qt::NoModifier}}, "one\ntwo"},
        {2, {{QString(), Qt::ControlModifier}, {QString(), Qt::NoModifier}}, "\n"},
    };
    for (const auto &c : cases) {
        f->dgData->setCurrentIndex(f->DS->index(c.row, tx));
        QTest::keyClick(f->dgData, Qt::Key_F2);
        auto *memo = qobject_cast<QPlainTextEdit *>(cellEditor(f));
        ASSERT_NE(memo, nullptr);
        QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
        for (const auto &k : c.keys) {
            QTest::keyClicks(memo, k.first);
            QTest::keyClick(memo, Qt::Key_Return, k.second);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(cellEditor(f), nullptr) << "Enter ends the edit";
        EXPECT_EQ(f->dgData->currentIndex(), f->DS->index(c.row, tx));
        PostAndCommit(f);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT tx FROM every WHERE id = %1").arg(c.row + 1)),
                  QLatin1String(c.stored));
    }
}

// The grid shows the fraction of seconds a DATETIME(n), TIMESTAMP(n) or TIME(n) holds, right after
// the seconds of the display format; a format without seconds, or with milliseconds of its own,
// keeps its shape.
TEST_F(DataGridEditTest, TheGridShowsTheFractionOfSecondsTheColumnHolds)
{
    TAppSettings &s = AppSettings();
    const QString savedDate = s.GetGridDateFormat(), savedTime = s.GetGridTimeFormat(), savedDateTime = s.GetGridDateTimeFormat();
    s.SetGridDateFormat(QStringLiteral("dd.MM.yyyy"));
    const struct {
        const char *dateTimeFormat, *timeFormat;
        QStringList dt6, ts, t3;
    } cases[] = {
        {"dd.MM.yyyy hh:mm:ss", "hh:mm:ss",
         {"29.02.2024 23:59:59.123456", "01.01.1000 00:00:00.000001", "", "0000-00-00 00:00:00.000000"},
         {"31.12.2024 23:59:59", "03.02.2001 04:05:06", "", ""},
         {"-12:30:45.500", "838:59:59.999", "", "00:00:00.000"}},
        {"yyyy-MM-dd h:mm:ss AP", "h:mm:ss AP",
         {"2024-02-29 11:59:59.123456 PM", "1000-01-01 12:00:00.000001 AM", "", "0000-00-00 00:00:00.000000"},
         {"2024-12-31 11:59:59 PM", "2001-02-03 4:05:06 AM", "", ""},
         {"-12:30:45.500", "838:59:59.999", "", "12:00:00.000 AM"}},
        {"dd.MM.yyyy hh:mm", "hh:mm",
         {"29.02.2024 23:59", "01.01.1000 00:00", "", "0000-00-00 00:00:00.000000"},
         {"31.12.2024 23:59", "03.02.2001 04:05", "", ""},
         {"-12:30:45.500", "838:59:59.999", "", "00:00"}},
        {"dd.MM.yyyy hh:mm:ss.zzz", "hh:mm:ss.zzz",
         {"29.02.2024 23:59:59.123", "01.01.1000 00:00:00.000", "", "0000-00-00 00:00:00.000000"},
         {"31.12.2024 23:59:59.000", "03.02.2001 04:05:06.000", "", ""},
         {"-12:30:45.500", "838:59:59.999", "", "00:00:00.000"}},
    };
    s.SetNullText(QStringLiteral(""));
    TDataFrame *f = OpenTable();
    const auto shown = [&](const char *column) {
        QStringList out;
        for (int r = 0; r < f->DS->rowCount(); ++r)
            out << f->DS->index(r, columnOf(QLatin1String(column))).data().toString();
        return out;
    };
    for (const auto &c : cases) {
        s.SetGridDateTimeFormat(QLatin1String(c.dateTimeFormat));
        s.SetGridTimeFormat(QLatin1String(c.timeFormat));
        f->OpenData();
        EXPECT_EQ(shown("dt6"), c.dt6) << c.dateTimeFormat;
        EXPECT_EQ(shown("ts"), c.ts) << c.dateTimeFormat;
        EXPECT_EQ(shown("t3"), c.t3) << c.timeFormat;
    }
    s.SetGridDateFormat(savedDate);
    s.SetGridTimeFormat(savedTime);
    s.SetGridDateTimeFormat(savedDateTime);
}

// A year is a name, not a quantity: the integer format's thousands separator never splits it.
TEST_F(DataGridEditTest, TheGridShowsAYearAsTheServerWritesIt)
{
    TAppSettings &s = AppSettings();
    const QString savedInt = s.GetGridIntFormat();
    s.SetGridIntFormat(QStringLiteral("#,##0"));
    s.SetNullText(QStringLiteral(""));
    TDataFrame *f = OpenTable();
    QStringList years;
    for (int r = 0; r < f->DS->rowCount(); ++r)
        years << f->DS->index(r, columnOf(QStringLiteral("y"))).data().toString();
    EXPECT_EQ(years, (QStringList{"1901", "2155", "", "0000"}));
    s.SetGridIntFormat(savedInt);
}
