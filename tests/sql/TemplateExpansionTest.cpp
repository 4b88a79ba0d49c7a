// Keyboard templates in the SQL editor: the word before the caret replaced by its template, the
// symbols, macros and column loops worked out, the caret put on the mark, and whether the typed
// blank is taken.
#include "model/MySQLMeta.h"
#include "model/MySQLRepository.h"
#include "shell/GlobalDm.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "platform/bars/ActionList.h"
#include "sql/EditFm.h"
#include "sql/MySQLMemo.h"
#include "sql/TemplateExpansion.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QLocale>
#include <QTest>

#include <memory>

using namespace shellfixtures;

namespace {

// One row of a template list. Because active defaults to true, {"SEL", "..."} describes a usable
// template and only a row such as {"OFF", "never", false} has to spell out the third value.
struct TemplateSpec {
    const char *name;
    const char *value;
    bool active = true;
};

// Appends the rows to whatever Templates already holds and clears nothing, so call it on a fresh
// list when a test needs exactly these templates.
void fill(TKeyTemplates &Templates, std::initializer_list<TemplateSpec> Specs)
{
    for (const TemplateSpec &s : Specs) {
        TKeyTemplate *t = Templates.Add();
        t->Name = QString::fromUtf8(s.name);
        t->Value = QString::fromUtf8(s.value);
        t->Active = s.active;
    }
}

// The editor's text with LF line breaks, and the caret as (line, column).
struct Outcome {
    QString text;
    int line = 0, column = 0;
    bool swallowed = false;
};

// Puts Before into a shown editor (the caret at the end of its first line unless Caret gives a
// line and column), expands, and reads what came of it.
Outcome expand(const TKeyTemplates &Templates, const QString &Before, bool Typing, QPoint Caret = {},
               TMyDatabase *Database = nullptr)
{
    // A new editor for each call, so neither text, caret nor undo steps carry over from one case
    // to the next.
    TMySQLMemo memo;
    memo.resize(500, 200);
    memo.show();
    memo.setText(Before);
    // QPoint() is (0, 0), which no caret position can be since lines and columns count from 1, so
    // it stands for "not given". The caret then goes behind the first line only: "empty\na || b"
    // gives column 6, not the end of the text. A given point holds the column in x and the line in
    // y.
    if (Caret.isNull())
        memo.SetCaretPos(1, int(Before.section(QLatin1Char('\n'), 0, 0).size()) + 1);
    else
        memo.SetCaretPos(Caret.y(), Caret.x());
    Outcome out;
    out.swallowed = ExpandKeyTemplate(&memo, Database, Templates, Typing, 1);
    // Template values here mix CRLF and LF; reducing both to LF lets the expected texts be written
    // one way.
    out.text = memo.text().replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.line = memo.GetCaretLine();
    out.column = memo.GetCaretColumn();
    // Checked after every expansion, typed or not: the flag must be down again once
    // ExpandKeyTemplate has returned.
    EXPECT_FALSE(TypewritingActive);
    return out;
}

} // namespace

TEST(TemplateExpansion, ClipboardWordAndCase)
{
    // The word ends at a blank, colon, line break or ^. Backticks are stripped and keep blanks
    // inside the name, so "`my table` x" gives "my table"; an unclosed one, as in "`odd", is
    // dropped too.
    const std::pair<const char *, const char *> words[] = {
        {"orders id", "orders"}, {"`my table` x", "my table"}, {"a:b", "a"},   {"t\r\nnext", "t"},
        {"", ""},                {"`odd", "odd"},              {"x^y", "x"}, {"`a b`", "a b"}};
    for (const auto &[clip, word] : words)
        EXPECT_EQ(TemplateClipWord(QString::fromUtf8(clip)), QString::fromUtf8(word)) << clip;

    // Mode 0 leaves the value alone, 1 raises it, 2 lowers it and 3 raises just the first
    // character: "select X" becomes "Select X" with its last letter untouched. An empty value must
    // survive mode 3, and an unknown mode such as 7 changes nothing.
    const std::tuple<int, const char *, const char *> cases[] = {
        {0, "select x", "select x"}, {1, "select x", "SELECT X"}, {2, "SeLeCt", "select"}, {3, "select X", "Select X"},
        {3, "", ""},                 {7, "MiXed", "MiXed"}};
    for (const auto &[mode, value, expected] : cases)
        EXPECT_EQ(ApplyTemplateCase(QString::fromUtf8(value), mode), QString::fromUtf8(expected)) << mode << value;
}

TEST(TemplateExpansion, TableOfCases)
{
    SettingsScope scope;
    // Two words on purpose: # must take "orders" and leave " id" out.
    QApplication::clipboard()->setText(QStringLiteral("orders id"));
    TKeyTemplates templates;
    // Names are stored in capitals while the cases type them in small letters, so the lookup has
    // to ignore case. The | is the caret mark and does not reach the text; a value without one,
    // such as "ab^c", leaves the caret at its end.
    fill(templates, {{"SEL", "SELECT * FROM #|"},
                     {"TWO", "SELECT *\r\nFROM t|"},
                     {"BRK", "abc\r\n\r\n"},
                     {"BS", "ab^c"},
                     {"DT", "on #date|"},
                     {"MOV", "x[y]z|"},
                     {"EMPTY", ""},
                     {"OFF", "never", false},
                     {"AUTH", "by #author|"},
                     {"MID", "a|b"}});
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);

    // The position expected afterwards counts from 1, and a caret left out means the end of the
    // first line.
    struct Case {
        const char *what;
        QString before;
        bool typing;
        QString after;
        int line, column;
        bool swallowed;
        QPoint caret = {};
    };
    // "SELECT * FROM orders" has 20 characters, so the caret lands in column 21, or 26 behind the
    // five of "x := ". Typed out, "x[y]z" puts y before x, because [ and ] move the caret;
    // inserted in one go they remain plain characters. The "a || b" rows guard the user's own
    // bars: the mark may be looked for only in the inserted value, even when that is empty.
    const Case cases[] = {
        {"template with clipboard word", "sel", false, "SELECT * FROM orders", 1, 21, true},
        {"typed out the same", "sel", true, "SELECT * FROM orders", 1, 21, true},
        {"lower-case name after other text", "x := sel", false, "x := SELECT * FROM orders", 1, 26, true},
        {"second line indented", "    two", false, "    SELECT *\n    FROM t", 2, 11, true},
        {"second line indented when typed", "    two", true, "    SELECT *\n    FROM t", 2, 11, true},
        {"trailing breaks dropped", "brk", false, "abc", 1, 4, true},
        {"backspace symbol", "bs", false, "ac", 1, 3, true},
        {"lower-case date macro", "dt", false, "on " + today, 1, int(today.size()) + 4, true},
        {"word moves stay as text", "mov", false, "x[y]z", 1, 6, true},
        {"word moves when typed", "mov", true, "yxz", 1, 4, true},
        {"no database: empty author", "auth", false, "by ", 1, 4, true},
        {"mark inside the value", "mid", false, "ab", 1, 2, true},
        {"empty value above a line with marks", "empty\na || b", false, "\na || b", 1, 1, true},
        {"empty value typed above marks", "empty\na || b", true, "\na || b", 1, 1, true},
        {"missing template", "nosuch", false, "nosuch", 1, 7, false},
        {"inactive template", "off", false, "off", 1, 4, false},
        {"blank before the caret", "sel ", false, "sel ", 1, 5, false},
        {"empty line", "", false, "", 1, 1, false},
        {"caret inside the word", "selx", false, "SELECT * FROM ordersx", 1, 21, true, QPoint(4, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // No database is passed, which is why #author comes out empty in the "auth" row.
        const Outcome out = expand(templates, c.before, c.typing, c.caret);
        EXPECT_EQ(out.text, c.after);
        EXPECT_EQ(out.line, c.line);
        EXPECT_EQ(out.column, c.column);
        EXPECT_EQ(out.swallowed, c.swallowed);
    }
}

TEST(TemplateExpansion, TemplateCaseAndEditorBreaks)
{
    SettingsScope scope;
    QApplication::clipboard()->clear();
    TKeyTemplates templates;
    fill(templates, {{"UP", "select |from"}});
    // Mode 1 raises the whole value, and the mark must still be found afterwards: "SELECT " is
    // seven characters, so the caret is in column 8.
    templates.TemplateCase = 1;
    Outcome out = expand(templates, "up", false);
    EXPECT_EQ(out.text, QStringLiteral("SELECT FROM"));
    EXPECT_EQ(out.column, 8);

    // Line feeds alone break lines too when typed out (values come from this program's editors).
    TKeyTemplates lf;
    fill(lf, {{"L", "a\nb|"}});
    // The two blanks before the name are repeated on the second line, so "  b" ends at column 4.
    out = expand(lf, "  l", true);
    EXPECT_EQ(out.text, QStringLiteral("  a\n  b"));
    EXPECT_EQ(out.line, 2);
    EXPECT_EQ(out.column, 4);
}

TEST(TemplateExpansion, ExpandedInOneUndoStep)
{
    SettingsScope scope;
    TKeyTemplates templates;
    fill(templates, {{"T", "one\r\ntwo|"}});
    TMySQLMemo memo;
    memo.setText(QStringLiteral("  t"));
    memo.SetCaretPos(1, 4);
    // Undoing proves nothing unless the template was expanded, hence the assertion. Removing the
    // word, inserting both lines and indenting the second must then all go back with a single
    // undo.
    ASSERT_TRUE(ExpandKeyTemplate(&memo, nullptr, templates, false, 1));
    memo.undo();
    EXPECT_EQ(memo.text(), QStringLiteral("  t"));
}

// The frame: a typed blank expands only with the option on (and is then not typed), Ctrl+J
// always, and typing out leaves no character of the user's in the middle.
TEST(TemplateExpansion, FrameBlankAndCtrlJ)
{
    SettingsScope scope;
    InstallKeyTemplateHooks();
    QApplication::clipboard()->setText(QStringLiteral("orders"));
    // The frame is handed no template list, so these have to be in the settings. The scope is
    // declared before the window and therefore outlives the frame.
    fill(scope.settings.KeyTemplates, {{"SEL", "SELECT * FROM #|"}});
    QWidget window;
    window.resize(500, 200);
    auto *frame = new TEditFrame(&window);
    frame->resize(500, 200);
    window.show();
    window.activateWindow();
    // Simulated keys need the memo to have the focus, which it gets only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TMySQLMemo *memo = frame->smmEdit;
    memo->setFocus();

    // Types the name and a blank into an emptied memo. With the option on the blank is swallowed,
    // so the result has none at its end; with it off the text stays "sel ".
    const auto typeAndBlank = [&](bool Option) {
        scope.settings.SetUseKeyboardTemplate(Option);
        memo->setText(QString());
        QTest::keyClicks(memo, QStringLiteral("sel"));
        QTest::keyClick(memo, Qt::Key_Space);
        return memo->text();
    };
    EXPECT_EQ(typeAndBlank(true), QStringLiteral("SELECT * FROM orders"));
    EXPECT_EQ(typeAndBlank(false), QStringLiteral("sel "));

    // Runs the action itself instead of pressing the keys, after refreshing the action states. The
    // option was last switched off by typeAndBlank(false), so this also shows that the action does
    // not depend on it.
    const auto ctrlJ = [&] {
        memo->setText(QStringLiteral("sel"));
        memo->SetCaretPos(1, 4);
        frame->ActionList->UpdateActions();
        EXPECT_TRUE(frame->aInsertTemplate->Execute());
        return memo->text();
    };
    EXPECT_EQ(ctrlJ(), QStringLiteral("SELECT * FROM orders"));

    scope.settings.SetEmulateTypewriting(true);
    scope.settings.SetTypewritingDelay(1);
    // The memo is read as soon as the action returns, without waiting, so typing out has to be
    // complete by then.
    EXPECT_EQ(ctrlJ(), QStringLiteral("SELECT * FROM orders"));
    EXPECT_FALSE(TypewritingActive);
    // The hooks and openers outlive this test, so they are emptied to keep later tests from
    // running with them.
    EditFrameHooks() = TEditFrameHooks();
    ShellOpeners().ShowEditorOptions = nullptr;
    ShellOpeners().ShowKeyTemplates = nullptr;
}

// Column loops over a table of the test server.
class TemplateLoops : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearProductKey();
        // The loops list the columns in this order, so the expected texts depend on it.
        db.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, ordered_on DATE)"));
        module = std::make_unique<TdmGlobal>();
        database = module->Repository->AddDatabase();
        database->SetAlias(QStringLiteral("loops"));
        ConfigureRegistration(database, db.name());
        ASSERT_TRUE(database->Connect());
        database->GetTables(true);
        // Inside ~{ } the # stands for a column name, outside for the clipboard word. The body is
        // repeated whole, separator included, so ", " also follows the last column.
        fill(templates, {{"COLS", "~{#, }"}, {"SEL", "SELECT ~{t.#, }FROM # t|"}, {"WHO", "-- #author|"}});
    }
    void TearDown() override
    {
        // The program module goes first, while the test database and the settings still exist. The
        // database pointer must not be used after this.
        module.reset();
        ClearProductKey();
    }

    tidewell::test::TestDatabase db;
    SettingsScope scope;
    std::unique_ptr<TdmGlobal> module;
    TMyDatabase *database = nullptr;
    TKeyTemplates templates;
};

TEST_F(TemplateLoops, RepeatOverColumnsOrStayForAMissingTable)
{
    // With "nosuch" on the clipboard there are no columns to repeat: # becomes the word and the
    // braces stay as text.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"orders id", "cols", "id, customer_id, ordered_on, "},
        {"orders", "sel", "SELECT t.id, t.customer_id, t.ordered_on, FROM orders t"},
        {"nosuch", "cols", "~{nosuch, }"},
        {"", "cols", "~{, }"},
    };
    for (const auto &[clip, typed, after] : cases) {
        SCOPED_TRACE(typed + std::string(" / ") + clip);
        QApplication::clipboard()->setText(QString::fromUtf8(clip));
        const Outcome out = expand(templates, QString::fromUtf8(typed), false, {}, database);
        EXPECT_EQ(out.text, QString::fromUtf8(after));
        // Holds for the missing table too, since the template was found and its value inserted.
        EXPECT_TRUE(out.swallowed);
    }
    // With a database given, #author becomes its login name.
    const Outcome author = expand(templates, QStringLiteral("who"), false, {}, database);
    EXPECT_EQ(author.text, QStringLiteral("-- ") + database->GetLogin());
}
