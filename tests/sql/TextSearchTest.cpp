/*
 * Checks text search at two levels: TTextSearch on a plain string, then the memo's FindText and
 * ReplaceText. The memo tests describe a search with Info and mostly run it through Find or
 * Replace, which hand the message boxes to answer to AnswerDialogs. They then compare the text and
 * the selection. Match offsets count from 0, while selections read line:column from 1, with the
 * end the search moves towards written second, so a backward match reads 2:2-2:1.
 */
#include "sql/TextSearch.h"

#include "shell/CommonFuncs.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/sql/MemoFixtures.h"

using memofixtures::AnswerBox;
using memofixtures::NotFound;
using memofixtures::Replaced;
using memofixtures::ShownMemo;
using shellfixtures::AnswerDialogs;

namespace {

// Fields not set here keep the defaults of TSearchInfo; tests add the replacement, the action or
// the scope afterwards.
TSearchInfo Info(const QString &Find, quint8 Options = 0, bool Backward = false)
{
    TSearchInfo info;
    info.FindText = Find;
    info.Options = Options;
    info.Backward = Backward;
    return info;
}

// Runs a search step on the memo with the given message boxes; answers what it answered.
bool Find(ShownMemo &M, const TSearchInfo &I, bool Again, std::vector<std::function<void(QDialog *)>> Boxes = {})
{
    return AnswerDialogs(std::move(Boxes), [&] { return M->FindText(I, Again); });
}

void Replace(ShownMemo &M, TSearchInfo &I, std::vector<std::function<void(QDialog *)>> Boxes)
{
    AnswerDialogs(std::move(Boxes), [&] {
        M->ReplaceText(I);
        return 0;
    });
}

} // namespace

TEST(TextSearch, WholeWordsNeedDelimitersOnBothSides)
{
    // An underscore counts as a delimiter here, unlike in a regular expression's \b, while digits
    // and accented letters belong to the word.
    const struct {
        const char *text;
        bool found;
    } cases[] = {
        {"ab,c", true}, {"x ab", true}, {"x_ab", true}, {"ab", true}, {"(ab)", true},
        {"abc", false}, {"xab", false}, {"ab1", false}, {"éab", false},
    };
    const TTextSearch search(Info(QStringLiteral("ab"), soWholeWords));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Decoding matters for éab: read as Latin-1, its é would become two characters, the second
        // a sign and not a letter, and ab would pass as a whole word.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(search.Find(text, 0, false).has_value(), c.found);
    }
    // A failed candidate does not hide a later one.
    const auto m = search.Find(u"xab ab", 0, false);
    ASSERT_TRUE(m);
    // The candidate at 1 fails because of the x before it; the next one starts at 4.
    EXPECT_EQ(m->Start, 4);
}

TEST(TextSearch, PlainTextIsLiteralAndExpressionsAreCompiled)
{
    // Offsets: the literal a(1) is at 2 to 5. As an expression the parentheses only group, so it
    // matches a1 at 7 instead.
    const QString text = QStringLiteral("x a(1) a1");
    auto m = TTextSearch(Info(QStringLiteral("a(1)"))).Find(text, 0, false);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Start, 2);
    EXPECT_EQ(m->Length, 4);
    m = TTextSearch(Info(QStringLiteral("a(1)"), soRegularExpressions)).Find(text, 0, false);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Start, 7);
    EXPECT_FALSE(TTextSearch(Info(QStringLiteral("A1"), soCaseSensitive)).Find(text, 0, false));
    EXPECT_TRUE(TTextSearch(Info(QStringLiteral("A1"))).Find(text, 0, false));
    // Backward from 0 still finds the last a, at 7: the offset does not act as the point from
    // which the search runs back.
    m = TTextSearch(Info(QStringLiteral("a"))).Find(text, 0, true);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Start, 7);

    try {
        // The constructor compiles the expression, so the error comes before any Find.
        TTextSearch(Info(QStringLiteral("a(1"), soRegularExpressions));
        ADD_FAILURE() << "no error";
    } catch (const ESearchError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("missing"))) << e.Message().toStdString();
    }
}

TEST(TextSearch, EditorFindStepsThroughOccurrencesAndReportsTheEnd)
{
    ShownMemo m(QStringLiteral("a-a\na"));
    const TSearchInfo a = Info(QStringLiteral("a"));
    // Again is false for a first search and true for a step that goes on from the match before.
    EXPECT_TRUE(Find(m, a, false));
    EXPECT_EQ(m.Selection(), "1:1-1:2");
    EXPECT_TRUE(Find(m, a, true));
    EXPECT_EQ(m.Selection(), "1:3-1:4");
    EXPECT_TRUE(Find(m, a, true));
    EXPECT_EQ(m.Selection(), "2:1-2:2");
    EXPECT_FALSE(Find(m, a, true, {NotFound(QStringLiteral("a"))}));
    // The failed step drops the selection and leaves the caret at the start of the last match, not
    // at its end.
    EXPECT_EQ(m.Selection(), "2:1-2:1");

    // Backward: the first search takes the last match from the caret on, then each earlier one.
    m->SetCaretPos(1, 1);
    const TSearchInfo back = Info(QStringLiteral("a"), 0, true);
    EXPECT_TRUE(Find(m, back, false));
    EXPECT_EQ(m.Selection(), "2:2-2:1");
    EXPECT_TRUE(Find(m, back, true));
    EXPECT_EQ(m.Selection(), "1:4-1:3");
    EXPECT_TRUE(Find(m, back, true));
    EXPECT_EQ(m.Selection(), "1:2-1:1");
    EXPECT_FALSE(Find(m, back, true, {NotFound(QStringLiteral("a"))}));

    // Nothing to find: nothing happens, nothing is said.
    EXPECT_TRUE(Find(m, Info(QString()), false));
    // The selected text as the scope: the match inside it.
    m->SelectCharRange(3, 3);
    TSearchInfo selected = Info(QStringLiteral("a"));
    selected.SelectedOnly = true;
    EXPECT_TRUE(Find(m, selected, false));
    // The scope starts at the third character, so the a in column 1 is passed over.
    EXPECT_EQ(m.Selection(), "1:3-1:4");
}

TEST(TextSearch, AnInvalidExpressionChangesNothing)
{
    // The memo holds the very characters of the broken expression, so falling back to a literal
    // search would find them and show up as a changed text or selection.
    ShownMemo m(QStringLiteral("a(1"));
    m->SelectCharRange(2, 1);
    TSearchInfo bad = Info(QStringLiteral("a(1"), soRegularExpressions);
    bad.ReplaceText = QStringLiteral("x");
    bad.ReplaceAction = REPLACE_ALL;
    EXPECT_THROW(m->FindText(bad, false), ESearchError);
    EXPECT_THROW(m->ReplaceText(bad), ESearchError);
    EXPECT_EQ(m->text(), QStringLiteral("a(1"));
    EXPECT_EQ(m.Selection(), "1:2-1:3");
}

TEST(TextSearch, ReplaceAllGoesOnAfterEachReplacement)
{
    // The replacement contains the search text, so a run that resumed inside it would never end.
    // The caret ends at the start of the last replacement, column 4 of aaXaa.
    ShownMemo m(QStringLiteral("aXa"));
    TSearchInfo i = Info(QStringLiteral("a"));
    i.ReplaceText = QStringLiteral("aa");
    i.ReplaceAction = REPLACE_ALL;
    Replace(m, i, {Replaced(2, QStringLiteral("a"))});
    EXPECT_EQ(m->text(), QStringLiteral("aaXaa"));
    EXPECT_EQ(m.Selection(), "1:4-1:4");
    // All of it is one step to undo.
    m->undo();
    EXPECT_EQ(m->text(), QStringLiteral("aXa"));
    // The editor's change notices come back after the run: the next keystroke is heard.
    m->SetCaretPos(1, 1);
    Replace(m, i, {Replaced(2, QStringLiteral("a"))});
    int changes = 0;
    // Set after the run, so that it counts the keystroke alone.
    m->OnChange = [&](QObject *) { ++changes; };
    m->SetErrorPos(1, 1);
    m->setFocus();
    QTest::keyClicks(m.memo.get(), QStringLiteral("z"));
    EXPECT_EQ(changes, 1);
    // Typing also clears the error mark set above; -1 stands for none.
    EXPECT_EQ(m->ErrorLine(), -1);
    EXPECT_EQ(m->text(), QStringLiteral("zaaXaa"));

    // Backward from the start: the last match first, then the earlier ones.
    ShownMemo b(QStringLiteral("ä-a-a"));
    TSearchInfo back = Info(QStringLiteral("A"), 0, true);
    back.ReplaceText = QStringLiteral("bb");
    back.ReplaceAction = REPLACE_ALL;
    Replace(b, back, {Replaced(2, QStringLiteral("A"))});
    EXPECT_EQ(b->text(), QStringLiteral("ä-bb-bb"));
    EXPECT_EQ(b.Selection(), "1:3-1:3");

    // Whole words and an empty match at each line's start.
    ShownMemo w(QStringLiteral("ab abc ab\nab"));
    TSearchInfo whole = Info(QStringLiteral("ab"), soWholeWords);
    whole.ReplaceText = QStringLiteral("x");
    whole.ReplaceAction = REPLACE_ALL;
    Replace(w, whole, {Replaced(3, QStringLiteral("ab"))});
    EXPECT_EQ(w->text(), QStringLiteral("x abc x\nx"));
    // The match has no length, so the run must move on by itself after each one; two lines give
    // two replacements.
    TSearchInfo starts = Info(QStringLiteral("^"), soRegularExpressions);
    starts.ReplaceText = QStringLiteral("-- ");
    starts.ReplaceAction = REPLACE_ALL;
    w->SetCaretPos(1, 1);
    Replace(w, starts, {Replaced(2, QStringLiteral("^"))});
    EXPECT_EQ(w->text(), QStringLiteral("-- x abc x\n-- x"));
}

TEST(TextSearch, ReplaceWithinTheSelectedTextStaysInIt)
{
    // The scope is characters 3 to 5. The first replacement pushes the second a from 5 to 6, so
    // the end of the scope has to move along, yet still leave out the last a.
    ShownMemo m(QStringLiteral("a a a a"));
    m->SelectCharRange(3, 3);
    TSearchInfo i = Info(QStringLiteral("a"));
    i.SelectedOnly = true;
    i.ReplaceText = QStringLiteral("aa");
    i.ReplaceAction = REPLACE_ALL;
    Replace(m, i, {Replaced(2, QStringLiteral("a"))});
    EXPECT_EQ(m->text(), QStringLiteral("a aa aa a"));
}

TEST(TextSearch, PromptsAnswerEachOccurrence)
{
    // No keeps the first a, Yes replaces the second, and YesToAll replaces the third and the
    // fourth without asking again, which makes three.
    ShownMemo m(QStringLiteral("a a a a"));
    TSearchInfo i = Info(QStringLiteral("a"), soPromptOnReplace);
    i.ReplaceText = QStringLiteral("b");
    i.ReplaceAction = REPLACE_ALL;
    const QString ask = QStringLiteral("Replace this occurence of 'a'?");
    Replace(m, i,
            {AnswerBox(QStringLiteral("No"), ask), AnswerBox(QStringLiteral("Yes"), ask), AnswerBox(QStringLiteral("YesToAll"), ask),
             Replaced(3, QStringLiteral("a"))});
    EXPECT_EQ(m->text(), QStringLiteral("a b b b"));
    // YesToAll clears the prompt flag in the caller's own search info.
    EXPECT_FALSE(i.Options & soPromptOnReplace);

    ShownMemo c(QStringLiteral("a a a"));
    TSearchInfo cancel = Info(QStringLiteral("a"), soPromptOnReplace);
    cancel.ReplaceText = QStringLiteral("b");
    cancel.ReplaceAction = REPLACE_ALL;
    // Cancel keeps what was already replaced and shows no closing count; the occurrence asked
    // about stays selected.
    Replace(c, cancel, {AnswerBox(QStringLiteral("Yes")), AnswerBox(QStringLiteral("Cancel"))});
    EXPECT_EQ(c->text(), QStringLiteral("b a a"));
    EXPECT_EQ(c.Selection(), "1:3-1:4");

    // OK replaces the next occurrence only, and leaves the replacement selected.
    ShownMemo n(QStringLiteral("xa a"));
    TSearchInfo next = Info(QStringLiteral("a"));
    next.ReplaceText = QStringLiteral("bc");
    next.ReplaceAction = REPLACE_NEXT;
    // No boxes are given: a single replacement reports nothing.
    Replace(n, next, {});
    EXPECT_EQ(n->text(), QStringLiteral("xbc a"));
    EXPECT_EQ(n.Selection(), "1:2-1:4");
}
