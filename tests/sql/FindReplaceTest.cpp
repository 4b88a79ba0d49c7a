// The find and replace dialogs, driven as a user drives them, on the SQL editor control (as the
// editor frame's commands call it) and on the plain-text memo frame.
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "platform/classes/StatusBar.h"
#include "shell/CommonFuncs.h"
#include "platform/bars/ActionList.h"
#include "shell/FormLocalizeF.h"
#include "shell/OkCancelFr.h"
#include "sql/FindTextF.h"
#include "sql/MemoFm.h"
#include "sql/ReplaceTextF.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/sql/MemoFixtures.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using memofixtures::AnswerBox;
using memofixtures::NotFound;
using memofixtures::Replaced;
using memofixtures::ShownMemo;
using shellfixtures::AnswerDialogs;
using Step = std::function<void(QDialog *)>;

namespace {

// The defaults describe a plain forward search from the cursor, so a test passes {} for that and
// sets just the fields it is about.
struct Options {
    bool caseSensitive = false, whole = false, regular = false, prompt = false, backward = false;
    // Origin "Entire scope" rather than "From cursor".
    bool entire = false;
};

// Fills the find or replace dialog and presses Button.
Step Dialog(const QString &Find, const Options &O, const QString &Button, const QString &Replace = QString())
{
    // Captures by copy because the step runs later, when the dialog is up and the temporaries
    // passed to Dialog are gone. A failed ASSERT in here returns from the step alone, not from the
    // test that queued it.
    return [=](QDialog *d) {
        // One cast serves both dialogs, as the replace form is also a TfmSearchText; the replace
        // fields are filled further down.
        auto *form = qobject_cast<TfmSearchText *>(d);
        ASSERT_TRUE(form) << d->metaObject()->className();
        form->cbFind->setEditText(Find);
        // The boxes are set even when the option is false, because the dialog opens with the
        // settings stored by the previous search, and a box left alone could carry them into this
        // one.
        form->chCase->setChecked(O.caseSensitive);
        form->chWhole->setChecked(O.whole);
        form->chReg->setChecked(O.regular);
        // In both radio groups index 0 is the default choice: forward, and from the cursor. Index
        // 1 is backward, and entire scope.
        form->rgDirection->SetItemIndex(O.backward ? 1 : 0);
        form->rgOrigin->SetItemIndex(O.entire ? 1 : 0);
        // On the plain find dialog this cast gives null, so Replace and O.prompt have no effect
        // there.
        if (auto *replace = qobject_cast<TfmReplaceText *>(d)) {
            replace->cbReplace->setEditText(Replace);
            replace->chPrompt->setChecked(O.prompt);
        }
        // The button is looked up by object name: buOK and buCancel on the find dialog, buNext and
        // buAll on the replace dialog. A mouse click runs the form's own button handling instead
        // of closing the dialog directly.
        auto *button = d->findChild<QPushButton *>(Button);
        ASSERT_TRUE(button) << Button.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

// The two frames behind one face: their find, search-again and replace commands and selection.
struct Frame {
    // The fixture deletes the frames through unique_ptr<Frame>, which needs a virtual destructor.
    virtual ~Frame() = default;
    virtual void SetText(const QString &Text) = 0;
    virtual QString Text() const = 0;
    virtual void Find() = 0;
    virtual void Again() = 0;
    virtual void Replace() = 0;
    // The selection as indices into the text: "anchor-caret".
    virtual QString Selection() const = 0;
    // Puts the caret at a text index with nothing selected, which fixes where a search from the
    // cursor starts.
    virtual void Place(int Index) = 0;
};

// The editor frame's commands over the SQL editor control.
struct EditorFrame : Frame {
    ShownMemo m;
    void SetText(const QString &Text) override { m->setText(Text); }
    QString Text() const override { return m->text(); }
    void Find() override
    {
        // The dialog leaves its answers in the global FindSearchInfo and returns true when
        // accepted; a cancelled dialog must not start a search. The second argument of FindText is
        // false for a first search and true for a repeated one.
        if (ShowFindDialog(m->FindInitialText()))
            m->FindText(FindSearchInfo, false);
    }
    // Repeats with whatever the last accepted find dialog left in FindSearchInfo, without asking
    // again.
    void Again() override { m->FindText(FindSearchInfo, true); }
    void Replace() override
    {
        // Replacing keeps its own ReplaceSearchInfo, so it does not disturb the settings that
        // Again searches with.
        if (ShowReplaceDialog(m->FindInitialText()))
            m->ReplaceText(ReplaceSearchInfo);
    }
    QString Selection() const override
    {
        // Scintilla counts positions in bytes of the encoded text, so they are converted to text
        // indices; otherwise the results could not be compared with the memo's once a text holds
        // non-ASCII characters.
        const auto at = [this](long pos) { return m->TextIndexOfPosition(int(pos)); };
        return QStringLiteral("%1-%2").arg(at(m->SendScintilla(QsciScintillaBase::SCI_GETANCHOR)))
            .arg(at(m->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)));
    }
    void Place(int Index) override
    {
        // The reverse conversion, from text index to byte position. Passing the same position as
        // anchor and caret leaves an empty selection.
        const long pos = m->PositionOfTextIndex(Index);
        m->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(pos), pos);
    }
};

// Calls the frame's own command methods, which show the dialog and search by themselves, so unlike
// EditorFrame there is no dialog call here.
struct MemoFrame : Frame {
    TMemoFrame f;
    MemoFrame()
    {
        f.resize(500, 300);
        f.show();
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function with a
        // value expression that a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
    }
    void SetText(const QString &Text) override { f.Memo->setPlainText(Text); }
    QString Text() const override { return f.Memo->toPlainText(); }
    void Find() override { f.FindExecute(); }
    void Again() override { f.SearchAgainExecute(); }
    void Replace() override { f.ReplaceExecute(); }
    QString Selection() const override
    {
        // QTextCursor positions already are indices into the plain text, with a line break
        // counting as one, so no conversion is needed.
        const QTextCursor c = f.Memo->textCursor();
        return QStringLiteral("%1-%2").arg(c.anchor()).arg(c.position());
    }
    void Place(int Index) override
    {
        // textCursor() returns a copy: moving it has no effect on the editor until it is set back.
        // setPosition without a mode moves the anchor too, which drops the selection.
        QTextCursor c = f.Memo->textCursor();
        c.setPosition(Index);
        f.Memo->setTextCursor(c);
    }
};

// Runs each TEST_P twice, with the parameter true for the memo frame and false for the SQL editor,
// so both must give the same selections, texts and messages.
class BothFrames : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        // Both records are globals that outlive a test. Without the reset, the options and texts
        // of one test would show up in the dialogs of the next.
        FindSearchInfo = TSearchInfo();
        ReplaceSearchInfo = TSearchInfo();
        if (GetParam())
            frame = std::make_unique<MemoFrame>();
        else
            frame = std::make_unique<EditorFrame>();
    }

    template <class Run>
    void With(std::vector<Step> Steps, Run &&run)
    {
        // The steps answer the dialogs in the order they open, so a message box that follows a
        // dialog is listed after it. The 0 is a dummy: AnswerDialogs passes on the result of its
        // callable, and run has none.
        AnswerDialogs(std::move(Steps), [&] {
            run();
            return 0;
        });
    }

    std::unique_ptr<Frame> frame;
};

} // namespace

TEST_P(BothFrames, LiteralTextAndExpressions)
{
    // The text holds a match for each reading of a(1): literally it is at 5 to 9, while as an
    // expression the brackets form a group, so it matches "a1" at 2 to 4.
    frame->SetText(QStringLiteral("x a1 a(1)"));
    frame->Place(0);
    With({Dialog(QStringLiteral("a(1)"), {}, QStringLiteral("buOK"))}, [&] { frame->Find(); });
    EXPECT_EQ(frame->Selection(), "5-9");
    frame->Place(0);
    Options regular;
    regular.regular = true;
    With({Dialog(QStringLiteral("a(1)"), regular, QStringLiteral("buOK"))}, [&] { frame->Find(); });
    EXPECT_EQ(frame->Selection(), "2-4");
    // Compares the whole option set, so a stray bit from another check box would fail here as
    // well.
    EXPECT_EQ(FindSearchInfo.Options, quint8(soRegularExpressions));
}

TEST_P(BothFrames, WholeWords)
{
    // The "ab" at 0 is followed by a digit and is no whole word. The one at 6 comes after an
    // underscore, which counts as a word boundary here.
    frame->SetText(QStringLiteral("ab1 x_ab"));
    frame->Place(0);
    Options whole;
    whole.whole = true;
    With({Dialog(QStringLiteral("ab"), whole, QStringLiteral("buOK"))}, [&] { frame->Find(); });
    EXPECT_EQ(frame->Selection(), "6-8");
    // The search does not wrap round to the start of the text.
    With({NotFound(QStringLiteral("ab"))}, [&] { frame->Again(); });
}

TEST_P(BothFrames, SearchAgainStepsThroughAOneCharacterText)
{
    // A match of one character shows whether a repeated search moves past the current match;
    // starting at the match itself would find 0-1 again. The line break takes index 3, so the last
    // match is 4-5.
    frame->SetText(QStringLiteral("a-a\na"));
    frame->Place(0);
    With({Dialog(QStringLiteral("a"), {}, QStringLiteral("buOK"))}, [&] { frame->Find(); });
    EXPECT_EQ(frame->Selection(), "0-1");
    frame->Again();
    EXPECT_EQ(frame->Selection(), "2-3");
    frame->Again();
    EXPECT_EQ(frame->Selection(), "4-5");
    With({NotFound(QStringLiteral("a"))}, [&] { frame->Again(); });
    // A failed search drops the selection and leaves the caret at the start of the last match, 4,
    // not at its end, 5.
    EXPECT_EQ(frame->Selection(), "4-4");
}

TEST_P(BothFrames, BackwardAgainFindsThePreviousOccurrence)
{
    frame->SetText(QStringLiteral("ab ab ab"));
    frame->Place(0);
    Options back;
    back.backward = true;
    With({Dialog(QStringLiteral("ab"), back, QStringLiteral("buOK"))}, [&] { frame->Find(); });
    // With the caret at 0 there is nothing before it, yet the first backward search finds the last
    // occurrence. The anchor is at the end of the match and the caret at its start, so the next
    // search goes on to the left.
    EXPECT_EQ(frame->Selection(), "8-6");
    frame->Again();
    EXPECT_EQ(frame->Selection(), "5-3");
    frame->Again();
    EXPECT_EQ(frame->Selection(), "2-0");
    // Unlike the first search, a repeated one at index 0 reports that nothing was found.
    With({NotFound(QStringLiteral("ab"))}, [&] { frame->Again(); });
}

TEST_P(BothFrames, EntireScopeSearchesTheWholeTextWhereverTheCaretIs)
{
    // The caret after the last match: from the cursor the editor finds nothing more (the memo's
    // first search always starts at the start), the entire scope finds the first (backward: the
    // last) match, and searching again goes on from there.
    frame->SetText(QStringLiteral("name x name y"));
    // In "name x name y" the matches are at 0-4 and 7-11, and 13 is the end of the text.
    Options entire;
    entire.entire = true;
    if (!GetParam()) {
        frame->Place(13);
        With({Dialog(QStringLiteral("name"), {}, QStringLiteral("buOK")), NotFound(QStringLiteral("name"))},
             [&] { frame->Find(); });
    }
    // Placed again so that both frames start from the end, whatever the failed search of the
    // editor did to the caret.
    frame->Place(13);
    With({Dialog(QStringLiteral("name"), entire, QStringLiteral("buOK"))}, [&] { frame->Find(); });
    EXPECT_EQ(frame->Selection(), "0-4");
    EXPECT_TRUE(FindSearchInfo.EntireScope);
    // EntireScope is still set, but it applies to the first search; a repeated one that honoured
    // it would return to 0-4.
    frame->Again();
    EXPECT_EQ(frame->Selection(), "7-11");
    With({NotFound(QStringLiteral("name"))}, [&] { frame->Again(); });

    Options back = entire;
    back.backward = true;
    // The caret is at the start, so the match at 11-7 shows that a backward search of the entire
    // scope begins at the end of the text.
    frame->Place(0);
    With({Dialog(QStringLiteral("name"), back, QStringLiteral("buOK"))}, [&] { frame->Find(); });
    EXPECT_EQ(frame->Selection(), "11-7");

    // Replace All from the end of the text replaces every occurrence.
    frame->Place(13);
    With({Dialog(QStringLiteral("name"), entire, QStringLiteral("buAll"), QStringLiteral("id")),
          Replaced(2, QStringLiteral("name"))},
         [&] { frame->Replace(); });
    EXPECT_EQ(frame->Text(), QStringLiteral("id x id y"));
}

TEST_P(BothFrames, ReplaceAllGoesOnAfterEachReplacement)
{
    // The replacement contains the searched text. The search must go on behind the inserted "aa";
    // starting within it would match its own output without end. Two replacements turn aXa into
    // aaXaa.
    frame->SetText(QStringLiteral("aXa"));
    frame->Place(0);
    With({Dialog(QStringLiteral("a"), {}, QStringLiteral("buAll"), QStringLiteral("aa")), Replaced(2, QStringLiteral("a"))},
         [&] { frame->Replace(); });
    EXPECT_EQ(frame->Text(), QStringLiteral("aaXaa"));
    EXPECT_EQ(ReplaceSearchInfo.ReplaceAction, REPLACE_ALL);
    EXPECT_EQ(ReplaceSearchInfo.ReplaceText, QStringLiteral("aa"));
}

TEST_P(BothFrames, PromptAnswersNoYesToAllAndCancel)
{
    const QString ask = QStringLiteral("Replace this occurence of 'a'?");
    Options prompt;
    prompt.prompt = true;
    frame->SetText(QStringLiteral("a a a a"));
    frame->Place(0);
    // No keeps the first "a". YesToAll replaces the second and then the other two without asking,
    // so the count reported is 3, not 4.
    With({Dialog(QStringLiteral("a"), prompt, QStringLiteral("buAll"), QStringLiteral("b")), AnswerBox(QStringLiteral("No"), ask),
          AnswerBox(QStringLiteral("YesToAll"), ask), Replaced(3, QStringLiteral("a"))},
         [&] { frame->Replace(); });
    EXPECT_EQ(frame->Text(), QStringLiteral("a b b b"));
    // YesToAll clears the prompt bit in the stored settings, which is why the next dialog has to
    // tick the box again.
    EXPECT_FALSE(ReplaceSearchInfo.Options & soPromptOnReplace);

    frame->SetText(QStringLiteral("a a a"));
    frame->Place(0);
    // Yes replaces the first "a" and Cancel stops at the second. The replacement already made
    // stays, and no box with a count follows.
    With({Dialog(QStringLiteral("a"), prompt, QStringLiteral("buAll"), QStringLiteral("b")), AnswerBox(QStringLiteral("Yes"), ask),
          AnswerBox(QStringLiteral("Cancel"), ask)},
         [&] { frame->Replace(); });
    EXPECT_EQ(frame->Text(), QStringLiteral("b a a"));
}

TEST_P(BothFrames, OkReplacesTheNextOccurrenceOnly)
{
    frame->SetText(QStringLiteral("xa a"));
    frame->Place(0);
    // No message box is expected after a single replacement. The match at index 1 becomes "bc",
    // and the selection 1-3 covers the inserted text, not the length of the old one.
    With({Dialog(QStringLiteral("a"), {}, QStringLiteral("buNext"), QStringLiteral("bc"))}, [&] { frame->Replace(); });
    EXPECT_EQ(frame->Text(), QStringLiteral("xbc a"));
    EXPECT_EQ(frame->Selection(), "1-3");
    EXPECT_EQ(ReplaceSearchInfo.ReplaceAction, REPLACE_NEXT);
}

TEST_P(BothFrames, CancelChangesNothingButTheRecentTexts)
{
    frame->SetText(QStringLiteral("a"));
    // A known text that differs from the typed one, so an overwrite by the cancelled dialog would
    // show.
    FindSearchInfo.FindText = QStringLiteral("old");
    With({Dialog(QStringLiteral("typed"), {}, QStringLiteral("buCancel"))}, [&] { frame->Find(); });
    EXPECT_EQ(FindSearchInfo.FindText, QStringLiteral("old"));
    QStringList recent;
    LoadMRUList(recent, QLatin1String(MRU_FIND_TEXT_KEY));
    // The typed text is remembered even on Cancel. The list has to match exactly, so it relies on
    // SetUp having cleared what earlier tests stored.
    EXPECT_EQ(recent, QStringList{QStringLiteral("typed")});
}

// The lambda supplies the last part of the test name, so a failure names the frame rather than a
// parameter index.
INSTANTIATE_TEST_SUITE_P(FindReplace, BothFrames, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "MemoFrame" : "EditorFrame"; });

TEST(FindReplaceDialogs, ShowTheStoredSettingsAndKeepRecentTexts)
{
    // This test has no fixture, so it clears the stored values itself; the exact lists checked
    // below depend on it.
    shellfixtures::ClearProductKey();
    ReplaceSearchInfo = TSearchInfo();
    ReplaceSearchInfo.FindText = QStringLiteral("stored");
    ReplaceSearchInfo.ReplaceText = QStringLiteral("with");
    // Whole words is left out on purpose: with regular expressions on, its box is expected to be
    // disabled, and unticking the expressions in the step enables it.
    ReplaceSearchInfo.Options = soCaseSensitive | soRegularExpressions | soPromptOnReplace;
    ReplaceSearchInfo.Backward = true;
    ReplaceSearchInfo.EntireScope = true;

    // A blank proposal does not replace the stored text; what the dialog shows comes back.
    const bool ok = AnswerDialogs({[](QDialog *d) {
                                      auto *form = qobject_cast<TfmReplaceText *>(d);
                                      ASSERT_TRUE(form);
                                      EXPECT_EQ(form->windowTitle(), QStringLiteral("Replace Text"));
                                      EXPECT_EQ(HelpContextOf(form), 1150);
                                      EXPECT_EQ(form->cbFind->currentText(), QStringLiteral("stored"));
                                      EXPECT_EQ(form->cbReplace->currentText(), QStringLiteral("with"));
                                      EXPECT_TRUE(form->chCase->isChecked());
                                      EXPECT_TRUE(form->chReg->isChecked());
                                      EXPECT_FALSE(form->chWhole->isEnabled());
                                      EXPECT_TRUE(form->chPrompt->isChecked());
                                      EXPECT_EQ(form->rgDirection->ItemIndex(), 1);
                                      EXPECT_EQ(form->rgScope->ItemIndex(), 0);
                                      EXPECT_EQ(form->rgOrigin->ItemIndex(), 1);
                                      // The find text has the focus and is fully selected, so
                                      // typing replaces it at once.
                                      EXPECT_EQ(form->focusWidget(), static_cast<QWidget *>(form->cbFind));
                                      EXPECT_EQ(form->cbFind->lineEdit()->selectedText(), QStringLiteral("stored"));
                                      form->chReg->setChecked(false);
                                      EXPECT_TRUE(form->chWhole->isEnabled());
                                      // Return accepts through the default button, which for the
                                      // replace dialog means the next occurrence, as the
                                      // REPLACE_NEXT check confirms.
                                      QTest::keyClick(form->cbFind, Qt::Key_Return);
                                  }},
                                  [] { return ShowReplaceDialog(QStringLiteral("  ")); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReplaceSearchInfo.ReplaceAction, REPLACE_NEXT);
    // The expression bit is gone because the step unticked its box; the other two come back as
    // they were shown.
    EXPECT_EQ(ReplaceSearchInfo.Options, quint8(soCaseSensitive | soPromptOnReplace));

    // Nine texts later the oldest is gone; the newest comes first, once.
    for (int i = 1; i <= 9; ++i)
        AnswerDialogs({Dialog(QStringLiteral("t%1").arg(i), {}, QStringLiteral("buCancel"))},
                      [] { return ShowFindDialog(QString()); });
    // Eight texts are kept, so after t9 the list runs from t9 down to t2. Entering t5 again moves
    // it to the front instead of adding a second entry, and t2 stays.
    AnswerDialogs({Dialog(QStringLiteral("t5"), {}, QStringLiteral("buOK"))}, [] { return ShowFindDialog(QString()); });
    QStringList recent;
    LoadMRUList(recent, QLatin1String(MRU_FIND_TEXT_KEY));
    EXPECT_EQ(recent, (QStringList{"t5", "t9", "t8", "t7", "t6", "t4", "t3", "t2"}));
    // The entries are stored under one letter each, so eight texts fill A to H with no ninth value
    // left behind.
    EXPECT_EQ(shellfixtures::ValueNames(QLatin1String(MRU_FIND_TEXT_KEY)),
              (QStringList{"A", "B", "C", "D", "E", "F", "G", "H"}));
    // The next dialog offers them, and Escape closes it as cancelled.
    const bool shown = AnswerDialogs({[&](QDialog *d) {
                                         auto *form = qobject_cast<TfmFindText *>(d);
                                         ASSERT_TRUE(form);
                                         EXPECT_EQ(HelpContextOf(form), 610);
                                         // A proposal that is not blank takes the place of the
                                         // stored text, here t5. It does not join the recent texts
                                         // merely by being shown, as the comparison of the items
                                         // confirms.
                                         EXPECT_EQ(form->cbFind->currentText(), QStringLiteral("proposed"));
                                         QStringList items;
                                         for (int i = 0; i < form->cbFind->count(); ++i)
                                             items << form->cbFind->itemText(i);
                                         EXPECT_EQ(items, recent);
                                         QTest::keyClick(form->cbFind, Qt::Key_Escape);
                                     }},
                                     [] { return ShowFindDialog(QStringLiteral("proposed")); });
    EXPECT_FALSE(shown);
}

TEST(MemoFrame, StatusBarShowsModifiedAndTheCaretFromOne)
{
    TMemoFrame f;
    f.resize(500, 300);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.StatusBar->PanelCount(), 3);
    EXPECT_EQ(f.StatusBar->PanelWidth(0), 200);
    f.Memo->setPlainText(QStringLiteral("one\ntwo"));
    // Gives the test a known unmodified start, so the flag seen later comes from the typed
    // character.
    f.SetModified(false);
    EXPECT_EQ(f.StatusBar->PanelText(1), QString());
    f.Memo->setFocus();
    f.Memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.Memo, QStringLiteral("x"));
    EXPECT_TRUE(f.Modified());
    EXPECT_EQ(f.StatusBar->PanelText(1), QStringLiteral("Modified"));
    EXPECT_EQ(f.StatusBar->PanelText(0), QStringLiteral("Line:   2   Col:   5"));
    // cursorRect of a fresh cursor is the caret rectangle at index 0 in viewport coordinates, so
    // the click goes to the viewport and lands before the first character.
    QTest::mouseClick(f.Memo->viewport(), Qt::LeftButton, Qt::NoModifier,
                      f.Memo->cursorRect(QTextCursor(f.Memo->document())).center() + QPoint(1, 0));
    EXPECT_EQ(f.StatusBar->PanelText(0), QStringLiteral("Line:   1   Col:   1"));
    f.SetModified(false);
    // The frame and the document must agree on the flag: SetModified also resets the document's
    // own, and the panel goes empty.
    EXPECT_FALSE(f.Memo->document()->isModified());
    EXPECT_EQ(f.StatusBar->PanelText(1), QString());
}

TEST(MemoFrame, CommandsWaitForTheContainerAndSearchAgainFollowsTheLastFind)
{
    // LastFindFound and the Search Again action are tested from a state without an earlier search,
    // so the shared record is reset here.
    FindSearchInfo = TSearchInfo();
    TMemoFrame f;
    f.resize(500, 300);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The actions stay hidden and disabled until the container of the frame asks for them with
    // OfferSearchCommands.
    for (TAction *a : {f.aFind, f.aReplace, f.aSearchAgain}) {
        EXPECT_FALSE(a->isVisible());
        EXPECT_FALSE(a->isEnabled());
    }
    f.OfferSearchCommands();
    EXPECT_TRUE(f.aFind->isEnabled() && f.aReplace->isEnabled() && f.aSearchAgain->isVisible());
    // The enabled state of Search Again is settled when the action lists update, so the update is
    // forced before the check. It is visible by now but stays disabled, as no find has succeeded
    // yet.
    UpdateActionListsNow();
    EXPECT_FALSE(f.aSearchAgain->isEnabled());

    f.Memo->setPlainText(QStringLiteral("a b a"));
    f.Memo->setFocus();
    // Ctrl+F in the memo opens the find dialog.
    AnswerDialogs({Dialog(QStringLiteral("a"), {}, QStringLiteral("buOK"))}, [&] {
        QTest::keyClick(f.Memo, Qt::Key_F, Qt::ControlModifier);
        return 0;
    });
    EXPECT_TRUE(f.LastFindFound());
    UpdateActionListsNow();
    EXPECT_TRUE(f.aSearchAgain->isEnabled());
    // Search Again does not change what the last find found.
    f.aSearchAgain->Execute();
    // The find took the "a" at 0 and the first Search Again the one at 4, so this one fails.
    // LastFindFound must still be true afterwards, since it reflects the Find command alone.
    AnswerDialogs({NotFound(QStringLiteral("a"))}, [&] { return f.aSearchAgain->Execute(); });
    EXPECT_TRUE(f.LastFindFound());
    AnswerDialogs({Dialog(QStringLiteral("zz"), {}, QStringLiteral("buOK")), NotFound(QStringLiteral("zz"))},
                  [&] { return f.aFind->Execute(); });
    // A failed Find does reset the flag, and the next update disables Search Again.
    EXPECT_FALSE(f.LastFindFound());
    UpdateActionListsNow();
    EXPECT_FALSE(f.aSearchAgain->isEnabled());
}

TEST(MemoFrame, TheLocalizationEditorEditsInIt)
{
    // The localizer gets its memo from an installed factory, so this must come before the form is
    // created for the cast below to find a TMemoFrame.
    InstallMemoFrameInLocalizer();
    auto *editor = CreateForm<TfmFormLocalize>();
    auto *frame = qobject_cast<TMemoFrame *>(editor->Memo()->Widget());
    ASSERT_TRUE(frame);
    // The commands are already on offer here although the test did not call OfferSearchCommands:
    // the localizer's setup does it.
    EXPECT_TRUE(frame->aFind->isVisible() && frame->aReplace->isEnabled());
    EXPECT_EQ(editor->Memo()->ToolActions().size(), 3);
    editor->Memo()->LoadLines({QStringLiteral("Caption=One"), QStringLiteral("buOK.Caption=OK")});
    // Loading lines is not an edit, so the memo must not count as modified until the "!" is
    // inserted.
    EXPECT_FALSE(editor->Memo()->Modified());
    EXPECT_EQ(frame->StatusBar->PanelText(0), QStringLiteral("Line:   1   Col:   1"));
    frame->Memo->moveCursor(QTextCursor::End);
    frame->Memo->insertPlainText(QStringLiteral("!"));
    EXPECT_TRUE(editor->Memo()->Modified());
    EXPECT_EQ(editor->Memo()->Lines(), (QStringList{"Caption=One", "buOK.Caption=OK!"}));
    // The editor goes first, then the factory is emptied: it is global state, and later tests
    // would otherwise get this memo frame too.
    delete editor;
    SetLocalizeMemoFactory({});
}
