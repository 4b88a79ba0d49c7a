/*
 * Drives the SQL editor control as a shown widget: caret and selection arithmetic, search and
 * replace, links, highlighting, line colours and the editor settings. Tests set up a text, act
 * through the memo's own calls or synthetic key and mouse events, and read back an "anchor-caret"
 * string, a style number or the pixels of a grab. Lines, columns and character offsets count from
 * 1 and count characters, while Scintilla underneath uses byte positions from 0, so texts with
 * two-byte letters tell the two apart. Asking for a style first colours the whole text, so the
 * answer does not depend on painting.
 */
#include "tests/sql/MemoFixtures.h"

#include "platform/classes/Ownership.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/MySQLSyn.h"
#include "sql/SynLexers.h"
#include "tests/shell/ShellFixtures.h"

#include <QKeyEvent>
#include <QMouseEvent>

using memofixtures::B;
using memofixtures::ShownMemo;

TEST(MySQLMemo, CharacterOffsetsCountTwoPerLineBreakWhateverTheTextsBreaks)
{
    // Lines "ab", "", "çd", "xy": a=1 b=2, break 3-4, break 5-6, ç=7 d=8, break 9-10, x=11 y=12.
    const struct {
        int start, length;
        const char *selection;
        // What the memo reports back afterwards. It equals the requested range except for start 4,
        // which falls inside the first break and comes back as 3.
        int selStart, selLength;
    } cases[] = {
        {1, 0, "1:1-1:1", 1, 0},
        {1, 2, "1:1-1:3", 1, 2},
        {5, 0, "2:1-2:1", 5, 0},   // just after the first break: the empty line
        {7, 2, "3:1-3:3", 7, 2},   // a non-ASCII character counts one
        {8, 4, "3:2-4:2", 8, 4},   // over a break
        {11, 2, "4:1-4:3", 11, 2},
        {4, 0, "1:3-1:3", 3, 0},   // inside a break: the end of its line
    };
    // The same table must hold for CRLF and LF texts, because a break counts two in either.
    for (const char *text : {"ab\r\n\r\nçd\r\nxy", "ab\n\nçd\nxy"}) {
        ShownMemo m(QString::fromUtf8(text));
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 / %2,%3").arg(QString::fromUtf8(text).toHtmlEscaped()).arg(c.start).arg(c.length).toStdString());
            m->SelectCharRange(c.start, c.length);
            EXPECT_EQ(m.Selection(), QString::fromLatin1(c.selection));
            EXPECT_EQ(m->GetSelStart(), c.selStart);
            EXPECT_EQ(m->GetSelLength(), c.selLength);
        }
        m->SelectCharRange(7, 0);
        // From offset 7 the six cover ç, d, the two of the break, x and y, which ends after the y
        // at 4:3.
        m->SetSelLength(6);
        EXPECT_EQ(m.Selection(), "3:1-4:3");
        EXPECT_EQ(m->CharOffsetOf(4, 2), 12);
    }
}

TEST(MySQLMemo, CaretLinesAndColumnsCountCharacters)
{
    ShownMemo m(QStringLiteral("ççx\nab"));
    m->SendScintilla(B::SCI_GOTOPOS, 4ul); // after two two-byte characters
    EXPECT_EQ(m->GetCaretLine(), 1);
    EXPECT_EQ(m->GetCaretColumn(), 3);
    m->SetCaretLine(2);
    EXPECT_EQ(m.Selection(), "2:3-2:3"); // the column is kept, within the line
    m->SetCaretColumn(2);
    EXPECT_EQ(m.Selection(), "2:2-2:2");
    m->SetCaretPos(1, 99);
    EXPECT_EQ(m.Selection(), "1:4-1:4");
    // A negative length selects backward from the caret: from offset 4 the start moves to 2.
    m->SetSelLength(-2);
    EXPECT_EQ(m->GetSelStart(), 2);

    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    m->SetCaretPos(1, 1);
    m->GetCaretPixelPos(x1, y1);
    m->SetCaretPos(2, 3);
    m->GetCaretPixelPos(x2, y2);
    EXPECT_GT(x2, x1);
    EXPECT_EQ(y2 - y1, int(m->SendScintilla(B::SCI_TEXTHEIGHT, 0ul)));

    int column = 0, line = 0;
    // The point lies left of the character's middle, so it resolves to the b's own column and not
    // to the one after it.
    const QPoint p = m.PointAt(2, 2);
    m->MouseToRowColumn(p.x(), p.y(), column, line);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 2);
    m->MouseToRowColumn(p.x(), p.y() + 20 * int(m->SendScintilla(B::SCI_TEXTHEIGHT, 0ul)), column, line);
    // Below the text the row goes on counting past the last line instead of stopping there, and
    // the token lookup that follows must cope with such a line.
    EXPECT_GT(line, m->LineCount());
    EXPECT_EQ(m->GetTokenAt(column, line), QString());
}

TEST(MySQLMemo, TokenAtACaretOrColumnComesFromTheHighlightersCut)
{
    ShownMemo m(QStringLiteral("select `täb`.x\n\n-- note"));
    // Column first, then line, the other way round from SetCaretPos. The quoted name spans columns
    // 8 to 12, its backquotes included, and ä counts as one column.
    EXPECT_EQ(m->GetTokenAt(8, 1), QStringLiteral("`täb`"));
    EXPECT_EQ(m->GetTokenAt(13, 1), QStringLiteral("."));
    EXPECT_EQ(m->GetTokenAt(1, 2), QString());
    EXPECT_EQ(m->GetTokenAt(1, 3), QStringLiteral("-- note"));
    EXPECT_EQ(m->GetTokenAt(1, 9), QString());
    m->SetCaretPos(1, 3);
    EXPECT_EQ(m->GetWordAtCaret(), QStringLiteral("select"));
    EXPECT_EQ(m->FindInitialText(), QStringLiteral("select"));
    // Five characters from offset 8 are exactly the quoted name, which is offered for the search
    // with its backquotes.
    m->SelectCharRange(8, 5);
    EXPECT_EQ(m->FindInitialText(), QStringLiteral("`täb`"));
}

TEST(MySQLMemo, SearchTextGoesLineByLineFromTheCaret)
{
    // Selections read anchor first, so a forward match ends with the caret after it and a backward
    // match with the caret before it. In "ab ab ab" from 1:7, the match starting at the caret is
    // passed over and the one in columns 4 and 5 is taken: "1:6-1:4". In "ab ab" from 1:2, the
    // first match would reach past the caret, so nothing is found.
    const struct {
        const char *text;
        int line, column;
        const char *find;
        // With whole set, the characters on both sides of a match must be boundaries: a tab or
        // comma is one, a letter is not.
        bool forward, caseSensitive, whole;
        const char *selection; // empty: not found
    } cases[] = {
        // A match at the caret itself is not taken going forward.
        {"ab x ab", 1, 1, "ab", true, false, false, "1:6-1:8"},
        {"x\nab,c", 1, 1, "ab", true, false, true, "2:1-2:3"},
        {"x\nx ab", 1, 1, "ab", true, false, true, "2:3-2:5"},
        {"x\nabc", 1, 1, "ab", true, false, true, ""},
        // The character before a whole word counts too.
        {"x\nxab", 1, 1, "ab", true, false, true, ""},
        {"x\n\tab", 1, 1, "ab", true, false, true, "2:2-2:4"},
        {"x\nAB", 1, 1, "ab", true, false, false, "2:1-2:3"},
        {"x\nAB", 1, 1, "ab", true, true, false, ""},
        // Backward: the last match before the caret, the caret at its start.
        {"ab ab ab", 1, 9, "ab", false, false, false, "1:9-1:7"},
        {"ab ab ab", 1, 7, "ab", false, false, false, "1:6-1:4"},
        {"ab\nx ab y", 2, 2, "ab", false, false, false, "1:3-1:1"},
        {"ab ab", 1, 2, "ab", false, false, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2:%3 %4").arg(QString::fromUtf8(c.text)).arg(c.line).arg(c.column).arg(c.forward).toStdString());
        ShownMemo m(QString::fromUtf8(c.text));
        m->SetCaretPos(c.line, c.column);
        // Kept because a search that finds nothing must leave the caret and selection where they
        // were.
        const QString before = m.Selection();
        const bool found = m->SearchText(QString::fromUtf8(c.find), c.forward, c.caseSensitive, c.whole);
        EXPECT_EQ(found, *c.selection != 0);
        EXPECT_EQ(m.Selection(), found ? QString::fromLatin1(c.selection) : before);
    }
    ShownMemo m(QStringLiteral("ab"));
    m->SetCaretPos(3, 1);
    EXPECT_FALSE(m->SearchText(QStringLiteral("ab"), false, false, false));
}

TEST(MySQLMemo, ReplaceSelectionIsOneUndoableStep)
{
    ShownMemo m(QStringLiteral("select a from t"));
    m->SelectCharRange(8, 1);
    m->ReplaceSelection(QStringLiteral("b, c"));
    EXPECT_EQ(m->text(), QStringLiteral("select b, c from t"));
    m->SetCaretPos(1, 1);
    // Nothing is selected now, so the replacement is a plain insertion at the caret.
    m->ReplaceSelection(QStringLiteral("-- "));
    EXPECT_EQ(m->text(), QStringLiteral("-- select b, c from t"));
    // Two undos for two replacements: the removal of the a and the insertion of "b, c" have to
    // come back together, or the text would still be half changed here.
    m->undo();
    m->undo();
    EXPECT_EQ(m->text(), QStringLiteral("select a from t"));
}

namespace {

// A memo drawing with its own highlighter settings, whose links are Links.
struct LinkedMemo : ShownMemo {
    explicit LinkedMemo(const QString &Text, const QStringList &Links) : ShownMemo(Text)
    {
        settings.SetLinks(Links);
        // The memo is handed the address of this object's settings, so a later settings.SetLinks
        // acts on the shown text.
        memo->UseHighlighterSettings(&settings);
        // The handler captures this object, which therefore has to stay where it was built while
        // the memo can still report links.
        memo->OnLink = [this](QObject *sender, const QString &name) {
            EXPECT_EQ(sender, memo.get());
            opened << name;
        };
    }

    void Move(const QPoint &At, Qt::KeyboardModifiers Modifiers)
    {
        // Sent straight to the viewport with chosen modifiers, so neither the real pointer nor the
        // real keyboard matters, and the memo has handled it when this returns.
        QMouseEvent move(QEvent::MouseMove, At, memo->viewport()->mapToGlobal(At), Qt::NoButton, Qt::NoButton, Modifiers);
        QApplication::sendEvent(memo->viewport(), &move);
    }
    Qt::CursorShape Cursor() const { return memo->viewport()->cursor().shape(); }

    TMySQLSyn settings;
    QStringList opened;
};

} // namespace

TEST(MySQLMemo, CtrlArmsALinkUnderTheMouseAndAClickOpensIt)
{
    LinkedMemo m(QStringLiteral("select * from table1 join TABLE1"), {QStringLiteral("table1")});
    // Column 16 is the a of table1, which spans columns 15 to 20; column 28 is inside TABLE1.
    const QPoint overLink = m.PointAt(1, 16);
    const QPoint overOther = m.PointAt(1, 28);

    m.Move(overLink, Qt::NoModifier);
    EXPECT_EQ(m->LinkName(), QString());
    EXPECT_EQ(m.Cursor(), Qt::IBeamCursor);
    QTest::mouseClick(m->viewport(), Qt::LeftButton, Qt::NoModifier, overLink);
    EXPECT_TRUE(m.opened.isEmpty());

    // Pressing Ctrl over a resting mouse lights the link up.
    QTest::keyPress(m.memo.get(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(m->LinkName(), QStringLiteral("table1"));
    EXPECT_EQ(m.Cursor(), Qt::PointingHandCursor);
    QTest::keyRelease(m.memo.get(), Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(m->LinkName(), QString());
    EXPECT_EQ(m.Cursor(), Qt::IBeamCursor);

    // Letter case counts: TABLE1 is no link.
    m.Move(overOther, Qt::ControlModifier);
    EXPECT_EQ(m->LinkName(), QString());
    EXPECT_EQ(m.Cursor(), Qt::IBeamCursor);

    m.Move(overLink, Qt::ControlModifier);
    EXPECT_EQ(m.Cursor(), Qt::PointingHandCursor);
    // Press and release together must report the link exactly once.
    QTest::mousePress(m->viewport(), Qt::LeftButton, Qt::ControlModifier, overLink);
    QTest::mouseRelease(m->viewport(), Qt::LeftButton, Qt::ControlModifier, overLink);
    EXPECT_EQ(m.opened, QStringList{QStringLiteral("table1")});

    // Over the gutter the arrow.
    m->SetGutterWidth(30);
    // Just the y of the earlier point is reused: the gutter shifts the text sideways, and x 5 lies
    // within its 30 pixels.
    m.Move(QPoint(5, overLink.y()), Qt::NoModifier);
    EXPECT_EQ(m.Cursor(), Qt::ArrowCursor);
}

TEST(MySQLMemo, CtrlEnterOpensTheLinkAtTheCaretOnly)
{
    LinkedMemo m(QStringLiteral("select * from table1"), {QStringLiteral("table1")});
    m->setFocus();
    // Inside "select", which is no link; column 17 below is inside table1.
    m->SetCaretPos(1, 3);
    QTest::keyClick(m.memo.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(m.opened.isEmpty());
    m->SetCaretPos(1, 17);
    QTest::keyClick(m.memo.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(m.opened, QStringList{QStringLiteral("table1")});
    // Ctrl+Enter was pressed twice, once off the link and once on it, and neither may break the
    // line.
    EXPECT_EQ(m->text(), QStringLiteral("select * from table1"));
    // Enter alone still breaks the line.
    QTest::keyClick(m.memo.get(), Qt::Key_Return);
    EXPECT_EQ(m->LineCount(), 2);
}

TEST(MySQLMemo, HighlighterStylesTokensAndLinksExactly)
{
    // The link is also a keyword in another letter case: "table" at column 14 turns into a link,
    // while "TABLE" at column 8 stays a keyword.
    LinkedMemo m(QStringLiteral("create TABLE table (a int) # x\n/* one\ntwo */ 'str'"), {QStringLiteral("table")});
    using namespace SynLexers;
    EXPECT_EQ(m.StyleAt(1, 1), ssKey);
    EXPECT_EQ(m.StyleAt(1, 8), ssKey);   // TABLE
    EXPECT_EQ(m.StyleAt(1, 14), ssLink); // table
    EXPECT_EQ(m.StyleAt(1, 20), ssSymbol);
    EXPECT_EQ(m.StyleAt(1, 21), ssIdentifier);
    EXPECT_EQ(m.StyleAt(1, 23), ssKey);  // int
    EXPECT_EQ(m.StyleAt(1, 29), ssComment);
    EXPECT_EQ(m.StyleAt(3, 1), ssComment); // the comment opened on the line before
    EXPECT_EQ(m.StyleAt(3, 8), ssString);

    // New links restyle the text; a removed one is drawn as what it is again.
    m.settings.SetLinks({QStringLiteral("a")});
    EXPECT_EQ(m.StyleAt(1, 14), ssKey);
    EXPECT_EQ(m.StyleAt(1, 21), ssLink);

    // Closing the comment on its first line restyles the lines after it.
    m->SetCaretPos(2, 7);
    m->ReplaceSelection(QStringLiteral(" */"));
    EXPECT_EQ(m.StyleAt(3, 1), ssIdentifier);
}

TEST(MySQLMemo, DoubleQuotedNamesAreLinksOrNamesForTheQuotingHighlighters)
{
    ShownMemo m(QStringLiteral("select \"Orders\", \"other\", orders, 'Orders' from x"));
    auto *lexer = new SynLexers::TPgSQLSyn(nullptr, m.memo.get());
    // Unlike the memo's default highlighter, this one ignores letter case, so ORDERS matches both
    // the quoted "Orders" and the bare orders.
    lexer->SetLinks({QStringLiteral("ORDERS")});
    m->SetHighlighter(lexer);
    using namespace SynLexers;
    EXPECT_EQ(m.StyleAt(1, 8), ssLink);        // "Orders": any letter case, quotes dropped
    EXPECT_EQ(m.StyleAt(1, 18), ssIdentifier); // "other": a name, not a string
    EXPECT_EQ(m.StyleAt(1, 27), ssLink);
    EXPECT_EQ(m.StyleAt(1, 35), ssString);     // single quotes stay a string

    bool quoted = false;
    QString name;
    // A single quote character is not a quoted name: it comes back unchanged, not as an empty
    // string.
    lexer->UnquoteIdentifier(QStringLiteral("\""), quoted, name);
    EXPECT_FALSE(quoted);
    EXPECT_EQ(name, QStringLiteral("\""));
    lexer->UnquoteIdentifier(QStringLiteral("\"a b\""), quoted, name);
    EXPECT_TRUE(quoted);
    EXPECT_EQ(name, QStringLiteral("a b"));

    // The editor looks a quoted link up without its quotes.
    QStringList opened;
    m->OnLink = [&](QObject *, const QString &n) { opened << n; };
    m->SetCaretPos(1, 9);
    QTest::keyClick(m.memo.get(), Qt::Key_Return, Qt::ControlModifier);
    // The lookup drops the quotes, but the handler receives the token as written, quotes included.
    EXPECT_EQ(opened, QStringList{QStringLiteral("\"Orders\"")});
}

namespace {

// The colour at the right of a line's row, where no text is drawn.
QColor LineBackground(const ShownMemo &M, const QImage &Image, int Line)
{
    // Just the row's height is taken from the text. The x lies 30 pixels from the right edge, so
    // the line must be short enough not to reach it.
    const QPoint p = M.PointAt(Line, 1);
    return Image.pixelColor(Image.width() - 30, p.y());
}

// Whether the text of a line is drawn in (near) white, or dark.
bool HasPixels(const ShownMemo &M, const QImage &Image, int Line, bool White)
{
    const QPoint from = M.PointAt(Line, 1);
    // Column 9 is just past the eight characters of "select 1", which bounds the scan on the
    // right.
    const QPoint to = M.PointAt(Line, 9);
    const int h = int(M->SendScintilla(B::SCI_TEXTHEIGHT, 0ul));
    // The points lie at mid-row, so half a text height either way covers the row.
    for (int y = from.y() - h / 2; y < from.y() + h / 2; ++y)
        for (int x = from.x() - 2; x < to.x(); ++x) {
            const QColor c = Image.pixelColor(x, y);
            // All three channels must pass the threshold. The reds behind the text, (128, 0, 0)
            // and (255, 0, 0), have channels on either side, so they count as neither white nor
            // dark, and blended edge pixels mostly drop out too.
            if (White ? (c.red() > 220 && c.green() > 220 && c.blue() > 220)
                      : (c.red() < 60 && c.green() < 60 && c.blue() < 60))
                return true;
        }
    return false;
}

} // namespace

TEST(MySQLMemo, ErrorHighlightAndMarkedLinesArePaintedWhiteOnTheirColours)
{
    ShownMemo m(QStringLiteral("select 1;\nselect 2;\nselect 3;\nselect 4;\nselect 5;\nselect 6;\nselect 7;"));
    m->SetErrorPos(2, 1);
    m->MarkLine(3, 1);
    // Marked lines are given as decimal strings, 1-based like the other line numbers.
    m->SetMarkedLines({QStringLiteral("4"), QStringLiteral("6")});
    // The container has the last word: line 7 green on yellow.
    m->OnSpecialLineColors = [](int line, bool &special, TColor &fg, TColor &bg) {
        if (line == 7) {
            special = true;
            fg = clGreen;
            bg = clYellow;
        }
    };
    // Assigning the handler is a plain assignment, so the memo is told to work out its line
    // colours again.
    m->RefreshLineColors();
    m->SetCaretPos(5, 10); // the caret is drawn dark
    QImage image = m->viewport()->grab().toImage();
    memofixtures::SaveShot(image, QStringLiteral("special-lines.png"));

    const QColor highlight = m->palette().color(QPalette::Highlight);
    EXPECT_EQ(LineBackground(m, image, 1), m->palette().color(QPalette::Base));
    EXPECT_EQ(LineBackground(m, image, 2), QColor(0x80, 0, 0));
    EXPECT_EQ(LineBackground(m, image, 3), highlight);
    EXPECT_EQ(LineBackground(m, image, 4), QColor(0xFF, 0, 0));
    EXPECT_EQ(LineBackground(m, image, 6), QColor(0xFF, 0, 0));
    EXPECT_EQ(LineBackground(m, image, 7), QColor(0xFF, 0xFF, 0));
    EXPECT_TRUE(HasPixels(m, image, 1, false));
    for (int line : {2, 3, 4}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(HasPixels(m, image, line, true));
        EXPECT_FALSE(HasPixels(m, image, line, false));
    }

    // The first edit removes the error line at once; the others stay.
    m->setFocus();
    QTest::keyClicks(m.memo.get(), QStringLiteral("x"));
    EXPECT_EQ(m->ErrorLine(), -1);
    EXPECT_EQ(m->HighlightLine(), 3);
    image = m->viewport()->grab().toImage();
    EXPECT_EQ(LineBackground(m, image, 2), m->palette().color(QPalette::Base));
    EXPECT_EQ(LineBackground(m, image, 3), highlight);
    EXPECT_EQ(LineBackground(m, image, 4), QColor(0xFF, 0, 0));

    // Lines are painted by number: a line inserted above moves the text, not the colours.
    m->SetCaretPos(1, 1);
    m->ReplaceSelection(QStringLiteral("-- top\n"));
    image = m->viewport()->grab().toImage();
    memofixtures::SaveShot(image, QStringLiteral("special-lines-after.png"));
    EXPECT_EQ(LineBackground(m, image, 3), highlight);
    EXPECT_EQ(LineBackground(m, image, 4), QColor(0xFF, 0, 0));
    EXPECT_EQ(LineBackground(m, image, 5), m->palette().color(QPalette::Base));
}

TEST(MySQLMemo, LaterLineColourRulesWin)
{
    ShownMemo m(QStringLiteral("a\nb"));
    // Asks for the colours directly, without painting, and prints them as "text/background" in
    // hex. Red is the lowest byte of a TColor, so 80 is the dark red and ff the full red of the
    // painted test.
    const auto look = [&](int line) {
        bool special = false;
        TColor fg = clNone, bg = clNone;
        m->LineColors(line, special, fg, bg);
        return special ? QStringLiteral("%1/%2").arg(fg, 0, 16).arg(bg, 0, 16) : QStringLiteral("plain");
    };
    EXPECT_EQ(look(1), "plain");
    // The rules are piled onto the same line without removing the earlier ones: error, then
    // highlight, then marked, each overriding the one before.
    m->SetErrorLine(1);
    EXPECT_EQ(look(1), "ffffff/80");
    m->SetHighlightLine(1);
    EXPECT_EQ(look(1), QStringLiteral("ffffff/%1").arg(clHighlight, 0, 16));
    m->SetMarkedLines({QStringLiteral("1")});
    EXPECT_EQ(look(1), "ffffff/ff");
    // The handler runs last and can also switch the special colours off, although three rules
    // still apply to the line.
    m->OnSpecialLineColors = [](int, bool &special, TColor &, TColor &) { special = false; };
    EXPECT_EQ(look(1), "plain");
}

TEST(MySQLMemo, ChangesReachTheContainerAfterTheErrorLineIsCleared)
{
    ShownMemo m(QStringLiteral("select 1"));
    m->SetErrorPos(1, 1);
    QList<int> errorLineSeen;
    m->OnChange = [&](QObject *sender) {
        EXPECT_EQ(sender, m.memo.get());
        // Recorded inside the handler, since a check after typing could not show which came first.
        // Two keys give two calls, and the first must already see -1.
        errorLineSeen << m->ErrorLine();
    };
    m->setFocus();
    QTest::keyClicks(m.memo.get(), QStringLiteral("ab"));
    EXPECT_EQ(errorLineSeen, (QList<int>{-1, -1}));
}

TEST(MySQLMemo, EditorOptionsReachTheControlThroughTheEnvironment)
{
    shellfixtures::SettingsScope scope;
    TAppSettings &s = scope.settings;
    s.SetTabStops(7);
    s.SetVisibleGutter(true);
    s.SetGutterWidth(33);
    s.SetVisibleRightMargin(true);
    s.SetRightMargin(90);
    // Insert mode is left out of the set, which is why the control is expected to overwrite below.
    s.SetEditorOptions({myeoAutoIndent});
    s.Preferences.Editor.Display.EditorFont.Size = 13;
    TEditorColors &colors = *s.GetEditorColors();
    colors.DefaultAttri.Background = 0xE0FFFF;
    colors.SelectedAttri.Background = 0x804000;

    QWidget form;
    // The options are applied to the form, not to the memo, and have to find their way to the
    // editor it owns.
    SetOwnerKind(&form, TOwnerKind::Form);
    auto *memo = new TMySQLMemo(&form);
    memo->setObjectName(QStringLiteral("smmEdit"));
    int changes = 0;
    memo->OnChange = [&](QObject *) { ++changes; };
    ApplyEnvironmentOptions(&form, nullptr);

    EXPECT_EQ(memo->tabWidth(), 7);
    EXPECT_EQ(memo->marginWidth(0), 33);
    EXPECT_EQ(memo->edgeMode(), QsciScintilla::EdgeLine);
    EXPECT_EQ(memo->edgeColumn(), 90);
    EXPECT_TRUE(memo->autoIndent());
    EXPECT_TRUE(memo->overwriteMode());
    EXPECT_EQ(memo->SendScintilla(B::SCI_STYLEGETBACK, static_cast<unsigned long>(B::STYLE_DEFAULT)), 0xE0FFFF);
    // The default background must reach the token styles as well, or text would sit on patches of
    // another colour.
    EXPECT_EQ(memo->SendScintilla(B::SCI_STYLEGETBACK, static_cast<unsigned long>(SynLexers::ssIdentifier)), 0xE0FFFF);
    EXPECT_EQ(memo->SendScintilla(B::SCI_STYLEGETSIZE, static_cast<unsigned long>(SynLexers::ssKey)), 13);
    // Applying options is not an edit, so the container must not be told of a change.
    EXPECT_EQ(changes, 0);

    // The stored width of 33 and column of 90 stay as they are; the switches alone must bring the
    // margin to 0 and remove the edge.
    s.SetVisibleGutter(false);
    s.SetVisibleRightMargin(false);
    // The set replaces the former one, so auto indent goes off as insert mode comes on.
    s.SetEditorOptions({myeoInsertMode});
    ApplyEnvironmentOptions(&form, nullptr);
    EXPECT_EQ(memo->marginWidth(0), 0);
    EXPECT_EQ(memo->edgeMode(), QsciScintilla::EdgeNone);
    EXPECT_FALSE(memo->overwriteMode());
    EXPECT_FALSE(memo->autoIndent());
}

TEST(MySQLMemo, ProgramColoursOnASampleScript)
{
    shellfixtures::SettingsScope scope;
    TMySQLSyn settings;
    ApplyEditorColors(&settings, scope.settings.GetEditorColors());
    settings.SetLinks({QStringLiteral("mysql_table")});
    ShownMemo m(QStringLiteral("\nCREATE TABLE mysql_table(\n  int_field INT(11) NOT NULL default 0, \n"
                               "  char_field CHAR(25) NOT NULL default 'ABC'\n)TYPE=MyISAM;\n\n/* comment */\n"
                               "CREATE INDEX int_field ON mysql_table (int_field); \\ [x]"));
    m->UseHighlighterSettings(&settings);
    m->ApplyEditorSettings(scope.settings);
    m->SetHighlightLine(6);
    m->SetCaretPos(1, 1);
    const QImage image = m->viewport()->grab().toImage();
    memofixtures::SaveShot(image, QStringLiteral("sample-script.png"));
    // Strings on aqua, wrong symbols yellow on red, links green.
    using namespace SynLexers;
    EXPECT_EQ(m.StyleAt(4, 40), ssString);
    // Checks the colour set on the style itself, so the result does not hang on fonts or on what
    // was painted.
    EXPECT_EQ(m->SendScintilla(B::SCI_STYLEGETBACK, static_cast<unsigned long>(ssString)), long(clAqua));
    EXPECT_EQ(m.StyleAt(8, 52), ssException);
    EXPECT_EQ(m->SendScintilla(B::SCI_STYLEGETBACK, static_cast<unsigned long>(ssException)), long(clRed));
    EXPECT_EQ(m.StyleAt(2, 14), ssLink);
    EXPECT_EQ(m->SendScintilla(B::SCI_STYLEGETFORE, static_cast<unsigned long>(ssLink)), long(clGreen));
}
