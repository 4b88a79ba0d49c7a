/*
 * Drives the message boxes as a user would and checks what the caller gets back, then measures
 * dialogs that are built but not shown. The modal tests go through whileShown, which hands the
 * open dialog to an action; the action has to close it, because the opening call returns only
 * after that. A result the wrapper does not return itself travels through lastDialogResult, which
 * the dialog's finished signal fills. Whatever a test wants to know about an open dialog is copied
 * into locals or a Seen before the closing key or click. The layout tests recompute the expected
 * geometry from the dialog's own font, so they hold for different font sizes.
 */
#include "kit/SoUtils.h"
#include "kit/SohoBtns.h"
#include "kit/SohoCheckBox.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/Application.h"
#include "tests/kit/ModalDriver.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The result with which the last dialog driven by whileShown ended.
int lastDialogResult = 0;

// Runs Show, which opens one modal message dialog, and hands that dialog to Action once it is
// active; lastDialogResult then holds the result the dialog ended with.
template <class Show>
auto whileShown(std::function<void(TMessageForm *)> Action, Show &&show)
{
    return modaldriver::WhileModal<TMessageForm>(
        [Action](TMessageForm *form) {
            // Connected before the action runs, because the action normally closes the dialog and
            // finished would otherwise be missed. The handler writes to a namespace variable, so
            // the result outlives the dialog.
            QObject::connect(form, &QDialog::finished, [](int Result) { lastDialogResult = Result; });
            Action(form);
        },
        std::forward<Show>(show));
}

// A key as the user presses it: to the control that has the focus.
void press(TMessageForm *Form, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    // With no focused child the key goes to the form itself. A key that the focused control
    // ignores is passed on to its parents by Qt, which is how Escape sent to a button can reach
    // the dialog.
    QWidget *target = Form->focusWidget() ? Form->focusWidget() : Form;
    QTest::keyClick(target, Key, Modifiers);
}

// The window manager's close box.
void closeBox(TMessageForm *Form)
{
    // Closes the native window instead of calling reject(), so the test takes the route of a close
    // request from outside. windowHandle() is null until the native window exists, so the dialog
    // must have been shown.
    Form->windowHandle()->close();
}

// The dialog's buttons from left to right.
std::vector<TsohoBitBtn *> buttonsOf(const TMessageForm *Form)
{
    // findChildren follows the object tree, not the screen, so the buttons are sorted by x. This
    // also works on a dialog that was built but never shown, provided its geometry is already set.
    auto buttons = Form->findChildren<TsohoBitBtn *>();
    std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    return {buttons.begin(), buttons.end()};
}

// A copy of what the dialog looked like while open, readable after it has closed. Buttons are
// noted both by object name and by index, since the buttons of a custom dialog have no object name
// and can be told apart only by position.
struct Seen {
    QString title;
    QStringList names;
    QStringList captions;
    QString defaultButton;
    QString cancelButton;
    QString focused;
    // Both indices count from the left and stay -1 when no button has the focus or is the default.
    int focusedIndex = -1;
    int defaultIndex = -1;
    bool icon = false;
};

// Must run before the answer is given, since it reads live widgets. If several buttons claimed to
// be the default or the cancel button, the rightmost would be recorded.
Seen look(const TMessageForm *Form)
{
    Seen seen;
    seen.title = Form->windowTitle();
    seen.icon = Form->findChild<QLabel *>("Image") != nullptr;
    const auto buttons = buttonsOf(Form);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        TsohoBitBtn *b = buttons[i];
        if (b->Default())
            seen.defaultIndex = int(i);
        // focusWidget() is the form's own record of its focus child, so this does not depend on
        // the window being the active one.
        if (b == Form->focusWidget())
            seen.focusedIndex = int(i);
        seen.names << b->objectName();
        seen.captions << b->Caption();
        if (b->Default())
            seen.defaultButton = b->objectName();
        if (b->Cancel())
            seen.cancelButton = b->objectName();
    }
    if (Form->focusWidget())
        seen.focused = Form->focusWidget()->objectName();
    return seen;
}

// One way of answering a dialog and the result the caller should get.
struct Answer {
    // Goes into the failure trace to tell which answer was being tried.
    const char *how;
    std::function<void(TMessageForm *)> act;
    int expected;
};

// Key is captured by value because the returned Answer is stored in a table and run long after
// this call has ended.
Answer key(const char *How, Qt::Key Key, int Expected)
{
    return {How, [Key](TMessageForm *f) { press(f, Key); }, Expected};
}

// show returns int whatever the wrapper gives: yes-or-no wrappers are cast to 1 or 0, and those
// without a result return lastDialogResult after the box has closed.
struct WrapperCase {
    const char *name;
    std::function<int()> show;
    QString title;
    QStringList buttons;
    QString defaultButton;
    QString cancelButton;
    std::vector<Answer> answers;
};

} // namespace

// Opens a new dialog for each answer in the table, so one answer cannot influence the next, and
// checks the dialog's look every time.
TEST(MessageBoxes, ButtonsDefaultCancelAndResultsByKeyboard)
{
    const QString msg = QStringLiteral("Something to say");
    // Escape and the close box are separate rows because they can differ. In ShowInfoBox, Escape
    // presses OK, which is also the cancel button, and gives mrOk, while the close box gives
    // mrCancel.
    const std::vector<WrapperCase> cases = {
        // No result of their own: the dialog's is checked.
        {"ShowErrorBox", [&] { ShowErrorBox(msg); return lastDialogResult; }, "Error", {"OK"}, "OK", "OK",
         {key("Enter", Qt::Key_Return, mrOk), key("Escape", Qt::Key_Escape, mrOk)}},
        {"ShowInfoBox", [&] { ShowInfoBox(msg); return lastDialogResult; }, "Information", {"OK"}, "OK", "OK",
         {key("Enter", Qt::Key_Return, mrOk), key("Space", Qt::Key_Space, mrOk), {"close box", closeBox, mrCancel}}},
        {"ConfirmYesNo", [&] { return int(ConfirmYesNo(msg)); }, "Question", {"Yes", "No"}, "Yes", "No",
         {key("Enter", Qt::Key_Return, 1), key("Escape", Qt::Key_Escape, 0), key("letter N", Qt::Key_N, 0),
          key("letter Y", Qt::Key_Y, 1), {"close box", closeBox, 0}}},
        {"AskYesNoCancel", [&] { return AskYesNoCancel(msg); }, "Question", {"Yes", "No", "Cancel"}, "Yes", "Cancel",
         {key("Enter", Qt::Key_Return, mrYes), key("Escape", Qt::Key_Escape, mrCancel),
          key("letter N", Qt::Key_N, mrNo),
          {"Tab to No, Space", [](TMessageForm *f) { press(f, Qt::Key_Tab); press(f, Qt::Key_Space); }, mrNo},
          {"close box", closeBox, mrCancel}}},
        {"ConfirmOkCancel", [&] { return int(ConfirmOkCancel(msg)); }, "Question", {"OK", "Cancel"}, "OK", "Cancel",
         {key("Enter", Qt::Key_Return, 1), key("Escape", Qt::Key_Escape, 0), {"close box", closeBox, 0}}},
        // Enter must not drop or shut down anything.
        {"ConfirmDestructive", [&] { return int(ConfirmDestructive(msg)); }, "Question", {"Yes", "No"}, "No", "No",
         {key("Enter", Qt::Key_Return, 0), key("Escape", Qt::Key_Escape, 0), key("letter Y", Qt::Key_Y, 1),
          {"Shift+Tab to Yes, Space", [](TMessageForm *f) { press(f, Qt::Key_Backtab); press(f, Qt::Key_Space); }, 1}}},
        {"ConfirmDestructive OK", [&] { return int(ConfirmDestructive(msg, {mbOK, mbCancel})); }, "Question",
         {"OK", "Cancel"}, "Cancel", "Cancel",
         {key("Enter", Qt::Key_Return, 0), key("Escape", Qt::Key_Escape, 0), {"close box", closeBox, 0}}},
    };
    for (const WrapperCase &c : cases) {
        for (const Answer &answer : c.answers) {
            SCOPED_TRACE(std::string(c.name) + " answered by " + answer.how);
            Seen seen;
            QString text;
            const int result = whileShown(
                [&](TMessageForm *f) {
                    // The look and the text are taken first; once act has run, the dialog is
                    // already closing.
                    seen = look(f);
                    text = f->findChild<QLabel *>("Message")->text();
                    answer.act(f);
                },
                c.show);
            EXPECT_EQ(result, answer.expected);
            EXPECT_EQ(seen.title, c.title);
            EXPECT_EQ(text, msg);
            EXPECT_TRUE(seen.icon);
            EXPECT_EQ(seen.names, c.buttons);
            EXPECT_EQ(seen.defaultButton, c.defaultButton);
            EXPECT_EQ(seen.cancelButton, c.cancelButton);
            // The focus has to start on the default button. In ConfirmDestructive that is No, so
            // both Enter and Space begin on the harmless answer.
            EXPECT_EQ(seen.focused, c.defaultButton);
        }
    }
}

TEST(MessageBoxes, ErrorBoxResetsTheBusyCursorBeforeItShows)
{
    SetScreenCursor(Qt::WaitCursor);
    // Starts as the wait cursor so that the check below fails if the action never stored a
    // reading.
    TCursor during = Qt::WaitCursor;
    whileShown(
        [&](TMessageForm *f) {
            during = ScreenCursor();
            press(f, Qt::Key_Return);
        },
        [] {
            ShowErrorBox("Failed");
            return 0;
        });
    EXPECT_EQ(during, crDefault);
    // The busy cursor is not brought back after the box closes; a caller that is still working
    // would have to set it again.
    EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST(MessageDialog, EveryStandardButtonInOrderWithCaptionAndResult)
{
    // Listed in exactly the reverse of the expected row, which shows that the dialog's own order
    // decides and not the caller's.
    const TMsgDlgButtons all{mbHelp,  mbYesToAll, mbNoToAll, mbAll, mbIgnore, mbRetry,
                             mbAbort, mbCancel,   mbOK,      mbNo,  mbYes};
    // The caller owns a built dialog, so the unique_ptr deletes it. It is never shown, which means
    // positions and widths must already be final when the build function returns.
    std::unique_ptr<TMessageForm> form(BuildMessageDialog("All of them", mtWarning, all));
    struct Expected {
        const char *name, *caption;
        int result;
    };
    // From left to right. Help carries mrNone, so pressing it does not end the dialog, and the two
    // "for all" buttons are compared with the plain numbers 9 and 10.
    const std::vector<Expected> expected = {
        {"Yes", "&Yes", mrYes},       {"No", "&No", mrNo},           {"OK", "OK", mrOk},
        {"Cancel", "Cancel", mrCancel}, {"Abort", "A&bort", mrAbort}, {"Retry", "&Repeat", mrRetry},
        {"Ignore", "S&kip", mrIgnore}, {"All", "&All", mrAll},         {"NoToAll", "No &for all", 9},
        {"YesToAll", "Yes for A&ll", 10}, {"Help", "&Help", mrNone},
    };
    const auto buttons = buttonsOf(form.get());
    // Has to stop the test on a mismatch, because the loop indexes expected by button position.
    ASSERT_EQ(buttons.size(), expected.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(buttons[i]->objectName(), expected[i].name);
        EXPECT_EQ(buttons[i]->Caption(), expected[i].caption);
        EXPECT_EQ(buttons[i]->ModalResult(), expected[i].result);
        // One row, one width, no click sound.
        EXPECT_EQ(buttons[i]->y(), buttons[0]->y());
        EXPECT_EQ(buttons[i]->width(), buttons[0]->width());
        EXPECT_TRUE(buttons[i]->ClickSound().isEmpty());
    }
    EXPECT_EQ(form->windowTitle(), "Warning");
    EXPECT_TRUE(form->findChild<TsohoBitBtn *>("OK")->Default());
    EXPECT_TRUE(form->findChild<TsohoBitBtn *>("Cancel")->Cancel());
}

TEST(MessageDialog, WithoutOkOrYesRetryIsDefaultAndEscapeIsNoAnswer)
{
    // The letters pressed below come from the captions: B from "A&bort" and K from "S&kip". Enter
    // gives Retry although Abort stands further left.
    const auto show = [] { return SohoMessageDlg("Disk not ready", mtError, {mbAbort, mbRetry, mbIgnore}, 0); };
    EXPECT_EQ(whileShown([](TMessageForm *f) { press(f, Qt::Key_Return); }, show), mrRetry);
    EXPECT_EQ(whileShown([](TMessageForm *f) { press(f, Qt::Key_B); }, show), mrAbort);
    EXPECT_EQ(whileShown([](TMessageForm *f) { press(f, Qt::Key_K); }, show), mrIgnore);

    // No cancel button: Escape leaves the question open; the close box answers Cancel.
    bool openAfterEscape = false;
    const int closed = whileShown(
        [&](TMessageForm *f) {
            press(f, Qt::Key_Escape);
            // Gives the event loop time to carry out a close, if Escape had started one, before
            // visibility is read.
            QTest::qWait(30);
            openAfterEscape = f->isVisible();
            // Needed to end the modal call, since Escape is expected to leave the dialog open.
            closeBox(f);
        },
        show);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(closed, mrCancel);
}

TEST(MessageDialog, HelpButtonOpensTheHelpContextAndKeepsTheDialogOpen)
{
    std::vector<int> topics;
    // The handler refers to the local topics, so it must be removed before this test returns.
    SetApplicationHelpHandler([&](int Command, int Data) {
        EXPECT_EQ(Command, HELP_CONTEXT);
        topics.push_back(Data);
        return true;
    });
    bool stillOpen = false;
    const int result = whileShown(
        [&](TMessageForm *f) {
            // The click must not end the modal loop. It is the Escape further down that does,
            // through OK.
            QTest::mouseClick(f->findChild<TsohoBitBtn *>("Help"), Qt::LeftButton);
            QTest::qWait(30);
            stillOpen = f->isVisible();
            press(f, Qt::Key_Escape);
        },
        [] { return SohoMessageDlg("Read more?", mtInformation, {mbOK, mbHelp}, 4711); });
    SetApplicationHelpHandler(nullptr);
    // Exactly one call with the context number given to the dialog; a second call for the same
    // click would fail here too.
    EXPECT_EQ(topics, std::vector<int>{4711});
    EXPECT_TRUE(stillOpen);
    // OK is also the cancel button here.
    EXPECT_EQ(result, mrOk);
}

TEST(MessageDialog, PlacedAtTheGivenEdgesOrCentred)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QPoint leftOnly, both, centred;
    QSize size;
    // Opens the dialog at X, Y and notes its position while it is visible. A coordinate of -1
    // means centred on that axis alone, so the two axes can be mixed.
    const auto at = [&](int X, int Y, QPoint &Pos) {
        whileShown(
            [&](TMessageForm *f) {
                Pos = f->pos();
                // Overwritten by each run. The dialog has the same content each time, so the last
                // size serves for all three expectations.
                size = f->size();
                press(f, Qt::Key_Return);
            },
            [&] { return SohoMessageDlgPosHelp("Here", mtInformation, {mbOK}, 0, X, Y, "tidewell.chm"); });
    };
    at(-1, -1, centred);
    at(10, -1, leftOnly);
    at(15, 25, both);
    // Screen and dialog are halved separately, and the order matters for an exact comparison. With
    // a screen 800 wide and a dialog 301 wide this gives 400 - 150 = 250, whereas (800 - 301) / 2
    // would give 249.
    const QPoint middle(screen.width() / 2 - size.width() / 2, screen.height() / 2 - size.height() / 2);
    EXPECT_EQ(centred, middle);
    EXPECT_EQ(leftOnly, QPoint(10, middle.y()));
    EXPECT_EQ(both, QPoint(15, 25));
}

TEST(MessageDialogWithCheck, ReportsTheBoxWhicheverButtonClosedIt)
{
    // Ticked by its accelerator, then cancelled: the tick still comes back.
    bool checked = false;
    // Starts as the opposite of the expected state, so the later check proves that the box was
    // really read.
    bool shownChecked = true;
    QString caption;
    int result = whileShown(
        [&](TMessageForm *f) {
            auto *box = f->findChild<TsohoCheckBox *>("CHECK");
            ASSERT_NE(box, nullptr);
            caption = box->Caption();
            shownChecked = box->Checked();
            // Q without Alt works as the accelerator because the focus is on a button and not in a
            // control that takes text.
            press(f, Qt::Key_Q);
            press(f, Qt::Key_Escape);
        },
        [&] {
            return ShowMessageDlgWithCheck("Quit now?", mtConfirmation, {mbOK, mbCancel}, 0, "&Quit without questions",
                                           checked);
        });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(caption, "&Quit without questions");
    EXPECT_FALSE(shownChecked);
    EXPECT_TRUE(checked);

    // Preset from the caller; cleared with Space once the box has the focus; OK.
    result = whileShown(
        [&](TMessageForm *f) {
            // checked is still true from the first part, so the box must open ticked this time.
            auto *box = f->findChild<TsohoCheckBox *>("CHECK");
            shownChecked = box->Checked();
            // The box comes just before the default button in the tab order, so one step back from
            // OK reaches it.
            press(f, Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_EQ(f->focusWidget(), box);
            press(f, Qt::Key_Space);
            QTest::mouseClick(f->findChild<TsohoBitBtn *>("OK"), Qt::LeftButton);
        },
        [&] { return ShowMessageDlgWithCheck("Quit now?", mtConfirmation, {mbOK, mbCancel}, 0, "Ask again", checked); });
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(shownChecked);
    EXPECT_FALSE(checked);

    // No caption, no box: the caller's value stays as it was.
    for (const bool preset : {false, true}) {
        // Both presets are tried, since a dialog that always wrote false would pass with false
        // alone.
        bool value = preset;
        bool hasBox = true;
        whileShown(
            [&](TMessageForm *f) {
                hasBox = f->findChild<TsohoCheckBox *>() != nullptr;
                press(f, Qt::Key_Return);
            },
            [&] { return ShowMessageDlgWithCheck("Plain", mtWarning, {mbOK}, 0, QString(), value); });
        EXPECT_FALSE(hasBox);
        EXPECT_EQ(value, preset);
    }
}

// Results are positions counted from 1, not the mr constants, so the first caption answers 1 and
// the third answers 3.
TEST(CustomButtonsDialog, AnswersByPositionAndClosingIsCancel)
{
    const QStringList captions{"&Commit", "&Rollback", "Cancel"};
    const auto show = [&] { return ShowCustomButtonsDialog("Editor: Commit transaction?", mtConfirmation, captions); };
    Seen seen;
    // The first answer also fills seen, before its Enter closes the dialog. The letter C means
    // "&Commit" because "Cancel" has no accelerator mark, and the caption "Cancel" gives its
    // button no special role: a click on it answers 3, while Escape answers
    // CustomButtonsCancelled.
    const std::vector<Answer> answers = {
        {"Enter", [&](TMessageForm *f) { seen = look(f); press(f, Qt::Key_Return); }, 2},
        {"click first", [](TMessageForm *f) { QTest::mouseClick(buttonsOf(f)[0], Qt::LeftButton); }, 1},
        {"click third", [](TMessageForm *f) { QTest::mouseClick(buttonsOf(f)[2], Qt::LeftButton); }, 3},
        {"letter C", [](TMessageForm *f) { press(f, Qt::Key_C); }, 1},
        {"Alt+R", [](TMessageForm *f) { press(f, Qt::Key_R, Qt::AltModifier); }, 2},
        {"Escape", [](TMessageForm *f) { press(f, Qt::Key_Escape); }, CustomButtonsCancelled},
        {"close box", closeBox, CustomButtonsCancelled},
    };
    for (const Answer &answer : answers) {
        SCOPED_TRACE(answer.how);
        EXPECT_EQ(whileShown(answer.act, show), answer.expected);
    }
    EXPECT_EQ(seen.captions, captions);
    // The second caption is the default and has the focus; nothing takes Escape as a button.
    EXPECT_EQ(seen.defaultIndex, 1);
    // Focus and default are compared by index because these buttons have no object names.
    EXPECT_EQ(seen.focusedIndex, 1);
    EXPECT_TRUE(seen.cancelButton.isEmpty());
    EXPECT_EQ(seen.title, "Question");
}

TEST(CustomButtonsDialog, ButtonsAreWideEnoughForEveryCaption)
{
    // A dialog with short captions serves as the measure of the ordinary button width.
    std::unique_ptr<TMessageForm> narrow(BuildCustomButtonsDialog("Pick", mtCustom, {"A", "B"}));
    const QString longCaption = QStringLiteral("Keep the old definition and go on");
    std::unique_ptr<TMessageForm> wide(BuildCustomButtonsDialog("Pick", mtCustom, {longCaption, "B"}));
    const QFontMetrics metrics(wide->font());
    const auto narrowButtons = buttonsOf(narrow.get());
    const auto wideButtons = buttonsOf(wide.get());
    EXPECT_GT(wideButtons[0]->width(), narrowButtons[0]->width());
    // A lower bound only, as the button also needs room around its text.
    EXPECT_GE(wideButtons[0]->width(), metrics.horizontalAdvance(longCaption));
    EXPECT_TRUE(wideButtons[1]->Default());
    EXPECT_FALSE(wideButtons[0]->Default());
    // The modal result is the position counted from 1, so index 1 carries 2.
    EXPECT_EQ(wideButtons[1]->ModalResult(), 2);
    EXPECT_TRUE(wideButtons[0]->objectName().isEmpty());
    // A custom kind has no icon and carries the application's title.
    EXPECT_EQ(wide->findChild<QLabel *>("Image"), nullptr);
    EXPECT_EQ(wide->windowTitle(), QGuiApplication::applicationDisplayName());
}

namespace {

// The dialog's parts in dialog units of its own font.
struct Units {
    // All in pixels: hm and vm are the outer margins, hs and vs the gaps between parts, bw the
    // least button width, bh the button height and bs the gap between buttons.
    int hm, vm, hs, vs, bw, bh, bs;
};

// Horizontal dialog units are quarters of the average character width, vertical ones eighths of
// its height. With an average character of 7 x 16 pixels, hm is (8 * 7 + 2) / 4 = 14, vm is (8 *
// 16 + 4) / 8 = 16, bw is 88, bh is 28 and bs is 7.
Units unitsOf(const TMessageForm &Form)
{
    const QPoint du = AverageCharSize(QFontMetrics(Form.font()));
    // Adding half the divisor rounds to the nearest pixel instead of down. The dialog must round
    // in the same way, as the layout test compares exactly.
    const auto md = [](int a, int b, int c) { return (a * b + c / 2) / c; };
    return {md(8, du.x(), 4), md(8, du.y(), 8), md(10, du.x(), 4), md(10, du.y(), 8),
            md(50, du.x(), 4), md(14, du.y(), 8), md(4, du.x(), 4)};
}

} // namespace

TEST(MessageDialogLayout, IconTextCheckBoxAndCentredButtonRow)
{
    std::unique_ptr<TMessageForm> form(
        BuildMessageDialog("A short question?", mtConfirmation, {mbYes, mbNo, mbCancel}, "Do not ask again"));
    const Units u = unitsOf(*form);
    const QFontMetrics metrics(form->font());
    auto *image = form->findChild<QLabel *>("Image");
    auto *message = form->findChild<QLabel *>("Message");
    auto *check = form->findChild<TsohoCheckBox *>("CHECK");
    // The pointers are used without further checks from here on, so the test stops if a part was
    // not found.
    ASSERT_TRUE(image && message && check);

    EXPECT_EQ(image->geometry(), QRect(u.hm, u.vm, 32, 32));
    EXPECT_FALSE(image->pixmap().isNull());
    const int TW = message->width();
    const int TH = message->height();
    EXPECT_EQ(message->pos(), QPoint(32 + u.hs + u.hm, u.vm));
    EXPECT_EQ(TH, metrics.height());
    // The box starts at 2 * hm + 32, not at the message's left edge, which uses hs. With units of
    // 7 x 16 that is 60 against 64. Its height is two text lines, leaving room for a wrapped
    // caption.
    EXPECT_EQ(check->geometry(), QRect(2 * u.hm + 32, TH + u.vs + 5, TW, 2 * metrics.height()));
    EXPECT_TRUE(check->WordWrap());
    EXPECT_EQ(check->VertAlign(), baTop);

    const auto buttons = buttonsOf(form.get());
    ASSERT_EQ(buttons.size(), 3u);
    // The taller of the text column and the 32 pixel icon sets the height. With a text height of
    // 16 the column is 16 + 32 = 48; without the check box the icon's 32 would decide.
    const int contentHeight = std::max(TH + check->height(), 32);
    for (TsohoBitBtn *b : buttons) {
        EXPECT_EQ(b->y(), contentHeight + u.vm + u.vs);
        EXPECT_EQ(b->height(), u.bh);
        EXPECT_GE(b->width(), u.bw);
    }
    EXPECT_EQ(buttons[1]->x() - (buttons[0]->x() + buttons[0]->width()), u.bs);
    // Centred: the row's margins differ by the integer division at most.
    const int left = buttons[0]->x();
    const int right = form->width() - (buttons[2]->x() + buttons[2]->width());
    EXPECT_LE(std::abs(left - right), 1);
    // With units of 7 x 16 and a content height of 48, the buttons start at 48 + 16 + 20 = 84 and
    // the form is 48 + 28 + 20 + 32 = 128 high, which leaves one vm of 16 below the row.
    EXPECT_EQ(form->height(), contentHeight + u.bh + u.vs + 2 * u.vm);
    // The wider of the message row and the button row decides, plus a margin on both sides. This
    // holds here because the short title needs no more room than that.
    EXPECT_EQ(form->width(), std::max(TW + 32 + u.hs, 3 * buttons[0]->width() + 2 * u.bs) + 2 * u.hm);
}

TEST(MessageDialogLayout, LongMessageWrapsAtHalfTheScreen)
{
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    std::unique_ptr<TMessageForm> form(BuildMessageDialog(text, mtInformation, {mbOK}));
    auto *message = form->findChild<QLabel *>("Message");
    const QFontMetrics metrics(form->font());
    EXPECT_LE(message->width(), halfScreen);
    // The lower bound makes sure the text uses the space up to the limit instead of wrapping much
    // earlier.
    EXPECT_GT(message->width(), halfScreen * 3 / 4);
    EXPECT_GE(message->height(), 3 * metrics.height());

    // The picture shows every line: the last word is drawn, not cut off.
    QImage picture = message->grab().toImage();
    // Counts the pixel rows that contain at least one dark pixel, which assumes dark text on a
    // light background.
    int inkRows = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128) {
                ++inkRows;
                // One dark pixel is enough; without leaving the row here, each further one would
                // count the row again.
                break;
            }
    // Compared with the ascents of two lines, since the gaps between lines hold no ink. With an
    // ascent of 12, more than 24 inked rows are needed.
    EXPECT_GT(inkRows, 2 * metrics.ascent());
}

TEST(MessageDialogLayout, GrowsWithTheMessageFont)
{
    const QFont original = QApplication::font("QMessageBoxLabel");
    // Built before the font is changed, because a dialog takes its font and sizes when it is
    // built.
    std::unique_ptr<TMessageForm> small(BuildMessageDialog("Size me", mtWarning, {mbOK, mbCancel}));
    QFont big = original;
    big.setPointSizeF(original.pointSizeF() * 2);
    QApplication::setFont(big, "QMessageBoxLabel");
    std::unique_ptr<TMessageForm> large(BuildMessageDialog("Size me", mtWarning, {mbOK, mbCancel}));
    // Restored before the first check, so that later tests get the usual font whatever fails
    // below. The large dialog keeps the font it was built with.
    QApplication::setFont(original, "QMessageBoxLabel");

    EXPECT_EQ(large->font().pointSizeF(), big.pointSizeF());
    const Units s = unitsOf(*small);
    // Computed from the large dialog's own font, so the icon and button checks below test scaling
    // and not fixed numbers.
    const Units l = unitsOf(*large);
    EXPECT_GT(l.hm, s.hm);
    EXPECT_GT(l.vm, s.vm);
    EXPECT_EQ(large->findChild<QLabel *>("Image")->pos(), QPoint(l.hm, l.vm));
    const auto sb = buttonsOf(small.get());
    const auto lb = buttonsOf(large.get());
    EXPECT_GT(lb[0]->width(), sb[0]->width());
    EXPECT_GT(lb[0]->height(), sb[0]->height());
    EXPECT_EQ(lb[0]->height(), l.bh);
    EXPECT_GT(large->width(), small->width());
    EXPECT_GT(large->height(), small->height());
}

TEST(MessageDialogLayout, WideEnoughForItsTitleAndNeitherMinimisedNorMaximised)
{
    // A short message under a long title: the frame's title bar cut the title at the box's width;
    // "Connected!" under "Information" read "In... on" beside the frame's icon and its minimise,
    // maximise and close buttons, which window managers draw on dialogs too.
    const QString saved = QGuiApplication::applicationDisplayName();
    // A custom dialog takes its title from the application's display name, which makes this the
    // way to give it a long one.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("A program title far longer than the message"));
    std::unique_ptr<TMessageForm> custom(BuildCustomButtonsDialog("Pick", mtCustom, {"A"}));
    std::unique_ptr<TMessageForm> error(BuildMessageDialog("No.", mtError, {mbOK}));
    // Put back before any check can fail. The custom dialog keeps the title it was built with, as
    // the last expectation confirms.
    QGuiApplication::setApplicationDisplayName(saved);
    std::unique_ptr<TMessageForm> connected(BuildMessageDialog("Connected!", mtInformation, {mbOK}));
    for (TMessageForm *form : {custom.get(), error.get(), connected.get()}) {
        SCOPED_TRACE(form->windowTitle().toStdString());
        // Measured in bold, which is usually wider, to leave room for a frame that draws its
        // titles that way.
        QFont bold = form->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        // The title with room on either side, the frame's icon and three buttons, each at least
        // a square of the title's line height with a little room around it.
        EXPECT_GE(form->width(),
                  metrics.horizontalAdvance(form->windowTitle()) + 2 * metrics.height() + 4 * (metrics.height() + 8));
        const Qt::WindowFlags flags = form->windowFlags();
        // windowType() masks out the hints, so the type can be compared exactly while the hints
        // are tested one by one.
        EXPECT_EQ(form->windowType(), Qt::Dialog);
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Without the customize hint the window system adds its own buttons.
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    }
    EXPECT_EQ(custom->windowTitle(), QStringLiteral("A program title far longer than the message"));
}
