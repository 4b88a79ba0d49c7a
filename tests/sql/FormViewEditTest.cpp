// The data view's form page driven as a user drives it, with mouse and key events delivered the
// way the window system delivers them: a memo's drop-down text box closes by every way out and
// leaves the program taking clicks; every editor shows the record the view stands on; Escape puts
// back what was typed, and nothing the user took back reaches the server.

#include "tests/sql/DataViewFixtures.h"

#include "platform/classes/StatusBar.h"
#include "platform/db/DbNavigator.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbTableModel.h"
#include "sql/DataGrid.h"
#include "sql/DataViews.h"
#include "tests/editors/MessageBoxes.h"
#include "tests/kit/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using dataviewfixtures::DataViewTest;

namespace {

const char *const kFields[] = {"id", "i",  "bi", "dec4", "f", "dbl", "c",  "vc", "tx",
                               "d",  "dt6", "t3", "y",    "e", "s",   "b8", "bl"};
// What the form shows of each field, as the server writes it: a memo's first line, "(BLOB)" for
// bytes, bits as their number; NULL as nothing.
const char kShown[] = "SELECT id, i, bi, dec4, f, dbl, c, vc, SUBSTRING_INDEX(tx, '\\n', 1), d, dt6, t3, y, e, s, b8 + 0, "
                      "IF(bl IS NULL, NULL, '(BLOB)') FROM formt ORDER BY id";

// The window that receives a mouse event at a point of Target: the open pop-up, which holds the
// pointer while it is open, or else Target's own window.
QWindow *receivingWindow(QWidget *Target)
{
    QWidget *popup = QApplication::activePopupWidget();
    return (popup ? popup : Target->window())->windowHandle();
}

// A click on Target (at Pos, its centre by default) as the window system delivers it: press and
// release each to the window that holds the pointer at that moment.
void clickAt(QWidget *Target, QPoint Pos = QPoint(-1, -1))
{
    const QPoint global = Target->mapToGlobal(Pos.x() < 0 ? Target->rect().center() : Pos);
    QWindow *w = receivingWindow(Target);
    QTest::mousePress(w, Qt::LeftButton, {}, w->mapFromGlobal(global));
    QCoreApplication::processEvents();
    w = receivingWindow(Target);
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFromGlobal(global));
    QCoreApplication::processEvents();
}

// Keys as the window system delivers them: to the active window, which hands them to the open
// pop-up or to its focused control.
void typeKeys(QWidget *Window, const QString &Text)
{
    for (const QChar c : Text)
        QTest::keyClick(Window->windowHandle(), c.toLatin1());
    QCoreApplication::processEvents();
}
void pressKey(QWidget *Window, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QTest::keyClick(Window->windowHandle(), Key, Modifiers);
    QCoreApplication::processEvents();
}

// The text an editor of the form shows.
QString shownText(QWidget *Editor)
{
    if (auto *e = qobject_cast<QPlainTextEdit *>(Editor))
        return e->toPlainText();
    if (auto *e = qobject_cast<QLineEdit *>(Editor))
        return e->text();
    if (auto *e = qobject_cast<QComboBox *>(Editor))
        return e->currentText();
    // A memo or BLOB: its summary beside the drop-down button.
    auto *summary = Editor->findChild<QLineEdit *>();
    return summary ? summary->text() : QStringLiteral("<no text>");
}

// The control inside an editor that takes the focus.
QWidget *focusTarget(QWidget *Editor)
{
    auto *summary = qobject_cast<QLineEdit *>(Editor) ? nullptr : Editor->findChild<QLineEdit *>();
    return summary ? summary : Editor;
}

QStringList writes(const MonitorLog &Log)
{
    QStringList out;
    for (const QString &s : Log.Sent())
        if (s.startsWith(QLatin1String("UPDATE")) || s.startsWith(QLatin1String("INSERT")) || s.startsWith(QLatin1String("DELETE")))
            out << s;
    return out;
}

class FormViewEditTest : public DataViewTest
{
protected:
    void SetUp() override
    {
        DataViewTest::SetUp();
        db.exec(QStringLiteral(
            "CREATE TABLE formt (id INT PRIMARY KEY, i INT NULL, bi BIGINT NULL, dec4 DECIMAL(12,4) NULL, f FLOAT NULL, "
            "dbl DOUBLE NULL, c CHAR(10) NULL, vc VARCHAR(40) NULL, tx TEXT NULL, d DATE NULL, dt6 DATETIME(6) NULL, "
            "t3 TIME(3) NULL, y YEAR NULL, e ENUM('Alpha','beta') NULL, s SET('Red','green') NULL, b8 BIT(8) NULL, "
            "bl BLOB NULL) ENGINE=InnoDB"));
        db.exec(QStringLiteral(
            "INSERT INTO formt VALUES "
            "(1, -2147483648, 9223372036854775807, 99999999.9999, 1.5, -2.25e100, 'Chars', 'var text', 'first\\nsecond', "
            "'1000-01-01', '2024-02-29 23:59:59.123456', '-12:30:45.500', 1901, 'beta', 'Red,green', b'10100101', x'00ff'), "
            "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
            "(3, 7, -1, -0.0001, -3.25, 0.125, 'x', '', 'one line', '9999-12-31', '1000-01-01 00:00:00.000001', "
            "'838:59:59.999', 2155, 'Alpha', '', b'0', x'')"));
    }

    // The table on the form page, reached by a click on the page's tab.
    TDataFrame *OpenForm(const QString &Table = QStringLiteral("formt"))
    {
        TDataFrame *f = MakeFrame();
        f->resize(900, 700);
        f->SetTableName(Table);
        f->OpenData();
        f->show();
        QApplication::setActiveWindow(f);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
        QTabBar *tabs = f->Pages->tabBar();
        clickAt(tabs, tabs->tabRect(1).center());
        EXPECT_EQ(f->Pages->currentIndex(), 1);
        EXPECT_NE(views(f)->FormContent(), nullptr);
        return f;
    }
    static TDataFrameViews *views(TDataFrame *f) { return static_cast<TDataFrameViews *>(f->Views()); }
    static QWidget *editor(TDataFrame *f, const char *Name) { return views(f)->FormEditor(QLatin1String(Name)); }

    // A click into a field's editor, scrolled into sight first. The list a click drops down is
    // closed with Escape, as by a user who goes on with the keys.
    static void clickInto(TDataFrame *f, const char *Name)
    {
        QWidget *e = focusTarget(editor(f, Name));
        f->paForm->ensureWidgetVisible(e);
        QCoreApplication::processEvents();
        clickAt(e);
        if (qobject_cast<QComboBox *>(e) && QApplication::activePopupWidget())
            pressKey(f, Qt::Key_Escape);
    }
    static void navigate(TDataFrame *f, DbNavigator::Button Button) { clickAt(f->DBNavigator->ButtonAt(Button)); }

    QStringList Snapshot() { return db.rows(QStringLiteral("SELECT * FROM formt ORDER BY id")); }

    // A number's editor: it shows its grid cell's text, and the server's while it has the focus.
    static bool isNumberEditor(QWidget *Editor) { return Editor->property("whole").isValid(); }

    // Every editor and "Null" box against the row the server holds at Row (0-based), a number
    // without the focus against the grid's cell of that row; a failure names the field.
    void ExpectRowShown(TDataFrame *f, int Row, const QString &Context)
    {
        const QStringList shown = db.rows(QLatin1String(kShown)).value(Row).split(QLatin1Char('|'));
        ASSERT_EQ(shown.size(), int(std::size(kFields)));
        for (int i = 0; i < shown.size(); ++i) {
            const bool isNull = shown[i] == QLatin1String("<NULL>");
            QWidget *e = editor(f, kFields[i]);
            ASSERT_NE(e, nullptr) << kFields[i];
            const QString expected = isNull                                  ? QString()
                                     : isNumberEditor(e) && !e->hasFocus() ? GridCellText(f->DS, f->DS->index(Row, i))
                                                                           : shown[i];
            EXPECT_EQ(shownText(e), expected) << kFields[i] << " on row " << Row + 1 << ", " << Context.toStdString();
            if (QCheckBox *box = views(f)->NullBox(QLatin1String(kFields[i])))
                EXPECT_EQ(box->isChecked(), isNull) << kFields[i] << " on row " << Row + 1 << ", " << Context.toStdString();
        }
    }
};

} // namespace

// The memo's drop-down text box, opened by its button: Escape closes it and drops what was typed,
// a click outside closes it and keeps the text, as does a click on its button (which does not open
// it again); after each, a click on another control reaches that control.
TEST_F(FormViewEditTest, TheMemoDropDownClosesEveryWayAndTheProgramTakesClicksAgain)
{
    TDataFrame *f = OpenForm();
    QWidget *tx = editor(f, "tx");
    ASSERT_NE(tx, nullptr);
    auto *button = tx->findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    f->paForm->ensureWidgetVisible(tx);
    const QString stored = db.scalar(QStringLiteral("SELECT tx FROM formt WHERE id = 1"));
    MonitorLog log;

    // Opens the drop-down with a click on its button; its text box, which has the keys.
    const auto open = [&]() -> QPlainTextEdit * {
        clickAt(button);
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            return nullptr;
        auto *memo = qobject_cast<QPlainTextEdit *>(popup);
        return memo ? memo : popup->findChild<QPlainTextEdit *>();
    };
    // A pop-up left open by a failed step would hold every later event of the program.
    const auto closeLeftOpen = [] {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->hide();
    };
    // Whether a click on a line editor of another field reaches it: it takes the focus.
    const auto clickReaches = [&](const char *Field) {
        auto *other = qobject_cast<QLineEdit *>(editor(f, Field));
        f->paForm->ensureWidgetVisible(other);
        clickAt(other);
        return other->hasFocus();
    };

    const struct {
        const char *way;
        const char *typed;
        std::function<void(QPlainTextEdit *)> close;
        bool kept;
    } cases[] = {
        {"Escape", "dropped", [&](QPlainTextEdit *) { pressKey(f, Qt::Key_Escape); }, false},
        {"a click outside", "kept outside", [&](QPlainTextEdit *) { clickAt(focusTarget(editor(f, "vc"))); }, true},
        {"its button", "kept by button", [&](QPlainTextEdit *) { clickAt(button); }, true},
    };
    QString expected = stored;
    for (const auto &c : cases) {
        QPlainTextEdit *memo = open();
        ASSERT_NE(memo, nullptr) << c.way;
        EXPECT_EQ(memo->toPlainText(), expected) << c.way;
        memo->setFocus();
        pressKey(f, Qt::Key_A, Qt::ControlModifier);
        typeKeys(f, QLatin1String(c.typed));
        EXPECT_EQ(memo->toPlainText(), QLatin1String(c.typed)) << c.way << ": the keys go to the drop-down";
        c.close(memo);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "closed by " << c.way;
        closeLeftOpen();
        if (c.kept)
            expected = QLatin1String(c.typed);
        EXPECT_EQ(f->Query()->FieldByName(QStringLiteral("tx")).AsString(), expected) << c.way;
        EXPECT_EQ(shownText(tx), expected.section(QLatin1Char('\n'), 0, 0)) << c.way;
        EXPECT_TRUE(clickReaches("i")) << "after " << c.way;
        EXPECT_TRUE(clickReaches("dec4")) << "after " << c.way;
    }
    // Enter also closes it keeping the text; Ctrl+Enter types a line break.
    QPlainTextEdit *memo = open();
    ASSERT_NE(memo, nullptr);
    memo->setFocus();
    pressKey(f, Qt::Key_A, Qt::ControlModifier);
    typeKeys(f, QStringLiteral("one"));
    pressKey(f, Qt::Key_Return, Qt::ControlModifier);
    typeKeys(f, QStringLiteral("two"));
    EXPECT_NE(QApplication::activePopupWidget(), nullptr) << "Ctrl+Enter breaks the line";
    pressKey(f, Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "closed by Enter";
    closeLeftOpen();
    EXPECT_EQ(f->Query()->FieldByName(QStringLiteral("tx")).AsString(), QStringLiteral("one\ntwo"));
    EXPECT_TRUE(clickReaches("i"));

    // Only what was kept reaches the server, once posted.
    ASSERT_TRUE(f->Query()->IsEditing());
    navigate(f, DbNavigator::nbPost);
    EXPECT_FALSE(f->Query()->IsEditing());
    if (f->IsTransactionActive())
        f->CommitTransaction();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT tx FROM formt WHERE id = 1")), QStringLiteral("one\ntwo"));
    const QStringList sent = writes(log);
    ASSERT_EQ(sent.size(), 1) << sent.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(sent[0].contains(QLatin1String("dropped")));
}

// With the caret in any field, the navigator's moves between a row of values and a row of NULLs
// make every editor show the row it stands on (NULL empty), the focused one too; nothing is
// written by moving.
TEST_F(FormViewEditTest, EveryEditorShowsTheRecordTheViewMovesTo)
{
    const QStringList before = Snapshot();
    TDataFrame *f = OpenForm();
    MonitorLog log;
    ExpectRowShown(f, 0, QStringLiteral("opened"));
    const struct {
        DbNavigator::Button button;
        int row;
    } moves[] = {{DbNavigator::nbNext, 1}, {DbNavigator::nbNext, 2}, {DbNavigator::nbPrior, 1}, {DbNavigator::nbPrior, 0}};
    for (const char *field : kFields) {
        clickInto(f, field);
        QWidget *focused = focusTarget(editor(f, field));
        ASSERT_TRUE(focused->hasFocus()) << field;
        for (const auto &m : moves) {
            navigate(f, m.button);
            ASSERT_EQ(f->Query()->RecNo(), m.row + 1) << field;
            EXPECT_TRUE(focused->hasFocus()) << field << ": the navigator leaves the caret where it is";
            ExpectRowShown(f, m.row, QStringLiteral("caret in ") + QLatin1String(field));
        }
        EXPECT_FALSE(f->Query()->IsEditing()) << field;
    }
    // The shown values stay what they are: a Post on the NULL row with the caret in a number writes nothing.
    navigate(f, DbNavigator::nbNext);
    clickInto(f, "dec4");
    navigate(f, DbNavigator::nbPost);
    EXPECT_EQ(writes(log), QStringList());
    EXPECT_EQ(Snapshot(), before);
}

// A number shows on the form the text its grid cell shows, by the float format and with no digit
// the server did not send (a FLOAT's "0.1" stays 0.1, its "123457" takes no decimals, a DOUBLE's
// text is its value and takes the format whole, a DECIMAL keeps its own scale); while its editor
// has the focus it shows the server's text, every digit to edit, and the grid's again once the
// focus leaves. Looking writes nothing.
TEST_F(FormViewEditTest, ANumberShowsWhatItsGridCellShowsAndTheServersTextWhileFocused)
{
    db.exec(QStringLiteral("CREATE TABLE nums (id INT PRIMARY KEY, f FLOAT, d DOUBLE, m DECIMAL(50,10)) ENGINE=InnoDB"));
    const char *const columns[] = {"f", "d", "m"};
    const struct {
        const char *typed;
        const char *shown[3]; // FLOAT, DOUBLE, DECIMAL(50,10) by "#,###,##0.000"
    } cases[] = {
        {"3.40282e38", {"3.40282E+38", "3.40282E+38", "340282000000000000000000000000000000000.0000000000"}},
        {"0.1", {"0.1", "0.100", "0.1000000000"}},
        {"123456.7", {"123,457", "123,456.700", "123456.7000000000"}},
        {"-1.5e-7", {"-1.5E-7", "-1.5E-7", "-0.0000001500"}},
        {"0", {"0", "0.000", "0.0000000000"}},
    };
    int id = 0;
    for (const auto &c : cases)
        db.exec(QStringLiteral("INSERT INTO nums VALUES (%1, %2, %2, %2)").arg(++id).arg(QLatin1String(c.typed)));
    const QStringList sent = db.rows(QStringLiteral("SELECT f, d, m FROM nums ORDER BY id"));
    const QStringList before = db.rows(QStringLiteral("SELECT * FROM nums ORDER BY id"));
    struct FloatFormatScope {
        QString saved = AppSettings().GetGridFloatFormat();
        ~FloatFormatScope() { AppSettings().SetGridFloatFormat(saved); }
    } scope;
    AppSettings().SetGridFloatFormat(QStringLiteral("#,###,##0.000"));
    TDataFrame *f = OpenForm(QStringLiteral("nums"));
    ASSERT_NE(views(f)->FormContent(), nullptr);
    MonitorLog log;
    for (int r = 0; r < int(std::size(cases)); ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(GridCellText(f->DS, f->DS->index(r, c + 1)), QLatin1String(cases[r].shown[c]))
                << columns[c] << " of " << cases[r].typed << " in the grid";
    for (int r = 0; r < int(std::size(cases)); ++r) {
        f->Query()->SetRecNo(r + 1);
        QCoreApplication::processEvents();
        const QStringList server = sent.value(r).split(QLatin1Char('|'));
        for (int c = 0; c < 3; ++c) {
            const std::string context = std::string(columns[c]) + " of " + cases[r].typed;
            QWidget *e = editor(f, columns[c]);
            EXPECT_EQ(shownText(e), QLatin1String(cases[r].shown[c])) << context << " on the form";
            clickInto(f, columns[c]);
            ASSERT_TRUE(e->hasFocus()) << context;
            EXPECT_EQ(shownText(e), server.value(c)) << context << " with the focus";
            clickInto(f, "id");
            EXPECT_EQ(shownText(e), QLatin1String(cases[r].shown[c])) << context << " once the focus left";
        }
    }
    navigate(f, DbNavigator::nbPost);
    EXPECT_FALSE(f->Query()->IsEditing());
    if (f->IsTransactionActive())
        f->CommitTransaction();
    EXPECT_EQ(writes(log), QStringList());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM nums ORDER BY id")), before);
}

// A key typed into each editor, on a row of values and on a row of NULLs, then Escape: the editor
// shows the field's value again, the "Null" box its state, the row holds no change, and a Post
// writes nothing.
TEST_F(FormViewEditTest, EscapePutsBackWhatWasTypedAndNothingIsWritten)
{
    const QStringList before = Snapshot();
    TDataFrame *f = OpenForm();
    MonitorLog log;
    // The key typed: a digit, or the first letter of another member of the list.
    const struct {
        const char *field;
        const char *typed;
    } cases[] = {
        {"i", "9"},  {"bi", "9"}, {"dec4", "9"}, {"f", "9"}, {"dbl", "9"}, {"c", "9"}, {"vc", "9"},
        {"d", "9"},  {"dt6", "9"}, {"t3", "9"},  {"y", "9"}, {"e", "A"},   {"s", "9"}, {"b8", "9"},
    };
    for (int row : {0, 1}) {
        for (const auto &c : cases) {
            const QString context = QStringLiteral("%1 on row %2").arg(QLatin1String(c.field)).arg(row + 1);
            f->Query()->SetRecNo(row + 1);
            QCoreApplication::processEvents();
            QWidget *e = editor(f, c.field);
            clickInto(f, c.field);
            const QString shown = shownText(e);
            // A list's keys search on from the last ones typed within the input interval.
            if (qobject_cast<QComboBox *>(e))
                QTest::qWait(QApplication::keyboardInputInterval() + 50);
            typeKeys(f, QLatin1String(c.typed));
            EXPECT_NE(shownText(e), shown) << context.toStdString() << ": the key is typed";
            pressKey(f, Qt::Key_Escape);
            EXPECT_EQ(shownText(e), shown) << context.toStdString();
            EXPECT_FALSE(f->Query()->Modified()) << context.toStdString();
            EXPECT_TRUE(f->stData->PanelText(1).isEmpty()) << context.toStdString();
            ExpectRowShown(f, row, QStringLiteral("Escape in ") + context);
            navigate(f, DbNavigator::nbPost);
            EXPECT_FALSE(f->Query()->IsEditing()) << context.toStdString();
        }
    }
    if (f->IsTransactionActive())
        f->CommitTransaction();
    EXPECT_EQ(writes(log), QStringList());
    EXPECT_EQ(Snapshot(), before);
}

// The first Escape puts back the field typed into last; the second cancels the row's edit, so
// the fields typed into before are back too. A value typed and posted still reaches the server.
TEST_F(FormViewEditTest, ASecondEscapeCancelsTheRowsEditAndAPostedValueIsWritten)
{
    const QStringList before = Snapshot();
    TDataFrame *f = OpenForm();
    f->Query()->SetRecNo(3);
    QCoreApplication::processEvents();
    const QString i = shownText(editor(f, "i"));
    const QString t3 = shownText(editor(f, "t3"));
    clickInto(f, "i");
    pressKey(f, Qt::Key_End);
    typeKeys(f, QStringLiteral("1"));
    clickInto(f, "t3");
    pressKey(f, Qt::Key_End);
    typeKeys(f, QStringLiteral("9"));
    ASSERT_EQ(shownText(editor(f, "i")), i + QLatin1Char('1'));
    pressKey(f, Qt::Key_Escape);
    EXPECT_EQ(shownText(editor(f, "t3")), t3);
    EXPECT_EQ(shownText(editor(f, "i")), i + QLatin1Char('1')) << "the other field keeps its edit";
    EXPECT_TRUE(f->Query()->Modified());
    EXPECT_EQ(f->stData->PanelText(1), QStringLiteral("Modified"));
    pressKey(f, Qt::Key_Escape);
    EXPECT_FALSE(f->Query()->IsEditing());
    EXPECT_EQ(shownText(editor(f, "i")), i);
    EXPECT_EQ(Snapshot(), before);

    // Typed into a NULL field and posted: written as typed.
    MonitorLog log;
    navigate(f, DbNavigator::nbPrior);
    ASSERT_EQ(f->Query()->RecNo(), 2);
    clickInto(f, "dec4");
    typeKeys(f, QStringLiteral("12.5"));
    EXPECT_FALSE(views(f)->NullBox(QStringLiteral("dec4"))->isChecked());
    navigate(f, DbNavigator::nbPost);
    if (f->IsTransactionActive())
        f->CommitTransaction();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT dec4 FROM formt WHERE id = 2")), QStringLiteral("12.5000"));
    ASSERT_EQ(writes(log).size(), 1);
    EXPECT_TRUE(writes(log)[0].contains(QLatin1String("`dec4` = "))) << writes(log)[0].toStdString();
}

// Unticking "Null" on a NULL field of the form: a date, time or date-time has no value of its own,
// nor has an ENUM without an empty member, so its editor stays empty and takes the focus, and Post
// refuses with the reason (and sends nothing) until a value is typed or chosen, which Post then
// writes; a number takes 0 and a SET the empty set. The server's row is read back after each post.
TEST_F(FormViewEditTest, UntickingNullWaitsForADateOrAChoiceAndANumberTakesZero)
{
    TDataFrame *f = OpenForm();
    navigate(f, DbNavigator::nbNext);
    ASSERT_EQ(f->Query()->RecNo(), 2);
    const struct {
        const char *field;
        const char *shown;  // the editor once Null is unticked
        const char *typed;  // what the user types then (none: posted as it stands)
        const char *sent;   // the assignment the UPDATE holds
        const char *stored; // the server's value afterwards
    } cases[] = {
        {"d", "", "2024-02-29", "`d` = '2024-02-29'", "2024-02-29"},
        {"t3", "", "-01:02:03.5", "`t3` = '-01:02:03.5'", "-01:02:03.500"},
        {"dt6", "", "2024-02-29 23:59:59.000001", "`dt6` = '2024-02-29 23:59:59.000001'", "2024-02-29 23:59:59.000001"},
        {"y", "0", nullptr, "`y` = 0", "0000"},
        {"dec4", "0", nullptr, "`dec4` = 0", "0.0000"},
        {"e", "", "beta", "`e` = 'beta'", "beta"},
        {"s", "", nullptr, "`s` = ''", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        QCheckBox *box = views(f)->NullBox(QLatin1String(c.field));
        ASSERT_TRUE(box && box->isChecked());
        f->paForm->ensureWidgetVisible(box);
        MonitorLog log;
        clickAt(box);
        EXPECT_FALSE(box->isChecked());
        QWidget *e = editor(f, c.field);
        EXPECT_EQ(shownText(e), QLatin1String(c.shown));
        EXPECT_TRUE(f->Query()->IsEditing());
        if (!c.typed) {
            navigate(f, DbNavigator::nbPost);
        } else {
            EXPECT_EQ(f->focusWidget(), e) << "the editor waits for the value";
            // Post with the editor still empty: refused with the reason, the row still in edit.
            MessageBoxes boxes(mrOk);
            navigate(f, DbNavigator::nbPost);
            ASSERT_EQ(boxes.texts.size(), 1);
            EXPECT_TRUE(boxes.texts[0].contains(QLatin1String(c.field)) && boxes.texts[0].contains(QLatin1String("needed")))
                << boxes.texts[0].toStdString();
            EXPECT_TRUE(f->Query()->IsEditing());
            EXPECT_EQ(writes(log), QStringList());
            EXPECT_EQ(f->focusWidget(), e);
            typeKeys(f, QLatin1String(c.typed));
            EXPECT_FALSE(box->isChecked());
            navigate(f, DbNavigator::nbPost);
        }
        EXPECT_FALSE(f->Query()->IsEditing());
        ASSERT_EQ(writes(log).size(), 1);
        EXPECT_TRUE(writes(log)[0].contains(QLatin1String(c.sent))) << writes(log)[0].toStdString();
        f->CommitTransaction();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT %1 FROM formt WHERE id = 2").arg(QLatin1String(c.field))), QLatin1String(c.stored));
    }
}

// A date typed into the form that is no date stays in its editor while another field is typed
// into, and refuses the Post with the reason, as an empty one does, instead of the row being
// posted without it.
TEST_F(FormViewEditTest, AnImpossibleDateStaysAndRefusesThePost)
{
    TDataFrame *f = OpenForm();
    MonitorLog log;
    clickInto(f, "d");
    QWidget *e = editor(f, "d");
    static_cast<QLineEdit *>(e)->selectAll();
    typeKeys(f, QStringLiteral("2023-02-29"));
    clickInto(f, "i");
    typeKeys(f, QStringLiteral("5"));
    EXPECT_EQ(shownText(e), QStringLiteral("2023-02-29"));
    MessageBoxes boxes(mrOk);
    navigate(f, DbNavigator::nbPost);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QLatin1String("\"2023-02-29\" is not a valid date"))) << boxes.texts[0].toStdString();
    EXPECT_TRUE(f->Query()->IsEditing());
    EXPECT_EQ(f->focusWidget(), e);
    EXPECT_EQ(writes(log), QStringList());
}

// F4 and Alt+Down drop a TEXT field's text box down from the keyboard, as a click on its button
// does; the box closes by F4 again and keeps what was typed.
TEST_F(FormViewEditTest, F4AndAltDownOpenTheTextBox)
{
    TDataFrame *f = OpenForm();
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_F4, Qt::KeyboardModifiers()}, std::pair{Qt::Key_Down, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
        SCOPED_TRACE(key);
        clickInto(f, "tx");
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        pressKey(f, key, modifiers);
        QWidget *popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->objectName(), QStringLiteral("MemoPopup"));
        EXPECT_TRUE(popup->findChild<QPlainTextEdit *>()->toPlainText().startsWith(QLatin1String("first")));
        pressKey(popup, Qt::Key_End, Qt::ControlModifier);
        typeKeys(popup, QStringLiteral("!"));
        pressKey(popup, Qt::Key_F4);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    EXPECT_EQ(f->Query()->FieldByName(QStringLiteral("tx")).AsString(), QStringLiteral("first\nsecond!!"));
    f->Query()->Cancel();
}

// The TEXT box held the pointer while it was open, so the control under the mouse saw no move:
// once the box closes that control is told where the mouse is, and a click without a move in
// between (a second click on a window's X) is taken where the mouse stands, not where it was.
TEST_F(FormViewEditTest, TheControlUnderTheMouseLearnsWhereItIsWhenTheTextBoxCloses)
{
    TDataFrame *f = OpenForm();
    QWidget *probe = f->DBNavigator->ButtonAt(DbNavigator::nbLast);
    probe->setMouseTracking(true);
    struct Moves : QObject {
        QList<QPoint> at;
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() == QEvent::MouseMove)
                at << static_cast<QMouseEvent *>(Event)->position().toPoint();
            return false;
        }
    } moves;
    probe->installEventFilter(&moves);
    const QPoint spot = probe->rect().center();
    QCursor::setPos(probe->mapToGlobal(spot));
    clickInto(f, "tx");
    pressKey(f, Qt::Key_F4);
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    moves.at.clear();
    pressKey(popup, Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(modaldriver::WaitUntil([&] { return moves.at.contains(spot); }))
        << "moves seen: " << moves.at.size();
}
