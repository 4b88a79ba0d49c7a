/*
 * Drives the typed edit with real key and mouse events and checks its kinds, masks, typed values,
 * display text, side button and border. Most values are checked when the focus leaves the edit: a
 * refused one opens a modal error box, comes back to the old text and keeps the focus. A test
 * therefore sets up its handler for the box, calculator or picker before the action that opens it,
 * because the modal dialog runs its own event loop. Tests that need focus use a shown and active
 * dialog; the others work on an edit that is never shown.
 */
#include "kit/SoCalculator.h"
#include "kit/SoCalendar.h"
#include "kit/SohoEdit.h"
#include "kit/SohoMessageDlg.h"
#include "kit/SoUtils.h"
#include "tests/kit/ModalDriver.h"
#include "tests/support/LocaleScope.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A dialog with two typed edits and an OK button; the first edit has the focus.
struct EditForm {
    // Owns the three controls below, which are its children and are deleted with it; the pointers
    // must not be used after the form.
    QDialog dialog;
    TsohoEdit *a;
    TsohoEdit *b;
    TsohoBitBtn *ok;

    EditForm()
    {
        dialog.setGeometry(50, 50, 320, 200);
        a = new TsohoEdit(&dialog);
        a->setObjectName(QStringLiteral("a"));
        a->setGeometry(10, 10, 140, 21);
        b = new TsohoEdit(&dialog);
        b->setObjectName(QStringLiteral("b"));
        b->setGeometry(10, 50, 140, 21);
        ok = new TsohoBitBtn(&dialog);
        ok->SetKind(bkOK);
        ok->move(10, 100);
        dialog.show();
        // Key events and focus need an active window, so the focus is set only after the wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        a->setFocus();
    }
};

// The message of the next error box, which is closed with OK.
struct ErrorBoxWatch {
    // Empty until a box has been handled, which is how seen() tells the two states apart.
    QString message;
    ErrorBoxWatch()
    {
        // The handler keeps a pointer to this object, so the watch must stay where it is and live
        // until the box has closed. It reads the text first, as the Return key closes the box.
        modaldriver::OnNextModal<TMessageForm>([this](TMessageForm *box) {
            message = box->findChild<QLabel *>(QStringLiteral("Message"))->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
    }
    // Keeps the event loop running while it waits, as a box may open after the key or mouse event
    // that caused it has returned.
    bool seen() { return modaldriver::WaitUntil([this] { return !message.isEmpty(); }); }
};

// Once the error box has closed the form's active control is the first edit (the window, which
// the offscreen platform does not activate again by itself, gives it the focus).
bool keepsFocus(EditForm &Form)
{
    // The dialog's own focusWidget is asked first, because it remembers the child to focus even
    // while the window is not active; QApplication knows a focus widget only once the window is
    // active again.
    if (!modaldriver::WaitUntil([&Form] { return QApplication::activeModalWidget() == nullptr; }) ||
        Form.dialog.focusWidget() != Form.a)
        return false;
    Form.dialog.activateWindow();
    return QTest::qWaitForWindowActive(&Form.dialog) && QApplication::focusWidget() == Form.a;
}

void retype(TsohoEdit *Edit, const QString &Text)
{
    // Works through key events, so the edit treats the text as typed input. setText would bypass
    // the checks made on keys.
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Delete);
    QTest::keyClicks(Edit, Text);
}

} // namespace

TEST(TypedEdit, KindChangeConvertsTheTextAndAlignment)
{
    struct Case {
        const char *text;
        TValueKind kind;
        const char *becomes;
        TAlignment alignment;
    };
    // A text that is no number becomes 0 for the number kinds and a valid one is rewritten, 2.50
    // as 2.5. The date and time kinds leave even a wrong text alone and change just the alignment.
    const std::vector<Case> cases = {
        {"12a", vkInteger, "0", taRightJustify}, {"42", vkInteger, "42", taRightJustify},
        {"3.5x", vkFloat, "0", taRightJustify},  {"2.50", vkFloat, "2.5", taRightJustify},
        {"abc", vkDate, "abc", taCenter},        {"abc", vkTime, "abc", taCenter},
    };
    for (const Case &c : cases) {
        TsohoEdit edit;
        edit.setText(QLatin1String(c.text));
        edit.SetValueKind(c.kind);
        EXPECT_EQ(edit.text(), QLatin1String(c.becomes)) << c.text;
        EXPECT_EQ(edit.Alignment(), c.alignment) << c.text;
        // The text from before the conversion stays available.
        EXPECT_EQ(edit.OldText(), QLatin1String(c.text));
    }

    // AutoFill puts today into a date edit.
    TsohoEdit date;
    // Set before the kind, because the change of kind is what fills in the date.
    date.SetAutoFill(true);
    date.SetValueKind(vkDate);
    EXPECT_EQ(date.text(), DateToText(Today()));

    // While loading the number kinds start from "0" and the alignment is left alone.
    TsohoEdit loading;
    SetComponentStateValue(&loading, csLoading);
    loading.setText(QStringLiteral("17"));
    // Although 17 is a valid integer it is replaced by 0 while loading; compare 42 above, which
    // stays.
    loading.SetValueKind(vkInteger);
    EXPECT_EQ(loading.text(), QStringLiteral("0"));
    EXPECT_EQ(loading.Alignment(), taLeftJustify);
}

TEST(TypedEdit, RefusesAnInvalidValueOnExitAndKeepsTheFocus)
{
    struct Case {
        TValueKind kind;
        const char *valid;
        const char *invalid;
        const char *message;
    };
    // The date kind is tried with a month that does not exist and with a text of the wrong form.
    // The valid texts are in the month/day/year order and twelve-hour clock the tests run with.
    const std::vector<Case> cases = {
        {vkInteger, "5", "1x", "It is not integer number!"},
        {vkFloat, "2.5", "1.2.3", "It is not float number!"},
        {vkDate, "12/31/2003", "13/45/2003", "Enter date!"},
        {vkDate, "12/31/2003", "31 Dec", "Enter date!"},
        {vkTime, "10:30:00 PM", "25:00", "Enter time!"},
        {vkDateTime, "12/31/2003 10:30:00 PM", "12/31/2003 25:00", "Enter date and time!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.invalid);
        EditForm form;
        form.a->SetValueKind(c.kind);
        form.a->setText(QLatin1String(c.valid));
        // The form starts with the focus in this edit. Leaving and entering again makes the valid
        // text the one held on entry, and the refusal puts that text back.
        form.a->clearFocus();
        form.a->setFocus(Qt::TabFocusReason);
        int modified = 0;
        // Connected after the preparation, so it counts nothing but the refused exit.
        form.a->OnModify = [&modified](TsohoCustomEdit *, const QString &, const QString &) { ++modified; };
        retype(form.a, QLatin1String(c.invalid));
        // The wrong text can be typed in full; it is judged only when the focus leaves.
        ASSERT_EQ(form.a->text(), QLatin1String(c.invalid));

        ErrorBoxWatch box;
        QTest::keyClick(form.a, Qt::Key_Tab);
        ASSERT_TRUE(box.seen());
        EXPECT_EQ(box.message, QLatin1String(c.message));
        EXPECT_TRUE(keepsFocus(form));
        EXPECT_EQ(form.a->text(), QLatin1String(c.valid));
        EXPECT_EQ(modified, 0);
    }
}

TEST(TypedEdit, AClickOnTheDialogButtonDoesNotGetPastARefusedValue)
{
    EditForm form;
    form.a->SetValueKind(vkInteger);
    form.a->setText(QStringLiteral("5"));
    int clicks = 0;
    QObject::connect(form.ok, &QPushButton::clicked, [&clicks] { ++clicks; });
    retype(form.a, QStringLiteral("x"));
    ErrorBoxWatch box;
    // The press on the button would take the focus from the edit. As the edit refuses to give it
    // up, the button must not report a click.
    QTest::mouseClick(form.ok, Qt::LeftButton);
    ASSERT_TRUE(box.seen());
    EXPECT_EQ(box.message, QStringLiteral("It is not integer number!"));
    EXPECT_TRUE(keepsFocus(form));
    EXPECT_EQ(clicks, 0);

    // A valid value lets the click through.
    retype(form.a, QStringLiteral("7"));
    // The same click as before now gets through, so it was the value that held it back and not the
    // button.
    QTest::mouseClick(form.ok, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(TypedEdit, EmptyValuesAndTheExitVeto)
{
    EditForm form;
    // Turning MayBeEmpty off on an empty edit reports at once.
    ErrorBoxWatch atOnce;
    form.a->SetMayBeEmpty(false);
    // Read without waiting: the box has opened and closed inside SetMayBeEmpty.
    EXPECT_EQ(atOnce.message, QStringLiteral("Edit value is empty!"));
    // The error box took the activation with it, and the next key needs an active window.
    form.dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form.dialog));

    ErrorBoxWatch empty;
    QTest::keyClick(form.a, Qt::Key_Tab);
    ASSERT_TRUE(empty.seen());
    EXPECT_EQ(empty.message, QStringLiteral("Edit value is empty!"));
    EXPECT_TRUE(keepsFocus(form));

    // A handler may keep a filled edit; it says why itself, so no box is shown.
    form.a->SetMayBeEmpty(true);
    form.a->setText(QStringLiteral("taken"));
    bool asked = false;
    // The handler answers through the reference. It is asked although the text itself is
    // acceptable to the edit.
    form.a->CanExit = [&asked](TsohoCustomEdit *, bool &CanExit) {
        asked = true;
        CanExit = false;
    };
    QTest::keyClick(form.a, Qt::Key_Tab);
    // Gives a box that should not come the time to appear before its absence is checked.
    QTest::qWait(50);
    EXPECT_TRUE(asked);
    EXPECT_EQ(QApplication::focusWidget(), form.a);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(form.a->text(), QStringLiteral("taken"));
}

TEST(TypedEdit, AcceptedExitTranslatesCharactersAndReportsTheChange)
{
    EditForm form;
    // The two strings pair up by position: a becomes x and b becomes y. A character not listed,
    // such as c, stays as it is.
    form.a->SetFromChars(QStringLiteral("ab"));
    form.a->SetToChars(QStringLiteral("xy"));
    QStringList changes;
    form.a->OnModify = [&changes](TsohoCustomEdit *, const QString &Old, const QString &New) {
        changes << Old + QStringLiteral("->") + New;
    };
    QTest::keyClicks(form.a, QStringLiteral("abc"));
    EXPECT_EQ(form.a->text(), QStringLiteral("xyc"));
    form.a->setText(QStringLiteral("aab")); // not typed: translated when the focus leaves
    QTest::keyClick(form.a, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.b);
    EXPECT_EQ(form.a->text(), QStringLiteral("xxy"));
    // Entering and leaving again without a change reports nothing.
    form.a->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.a, Qt::Key_Tab);
    // The change is reported once for the visit, from the text on entry to the text on leaving.
    // The typed xyc, overwritten before the exit, does not appear.
    EXPECT_EQ(changes, QStringList{QStringLiteral("->xxy")});

    // DirectEnter discards what is typed.
    form.b->SetDirectEnter(true);
    // The Tab above left the focus in the second edit, so the keys arrive there and are dropped.
    QTest::keyClicks(form.b, QStringLiteral("typed"));
    EXPECT_EQ(form.b->text(), QString());
}

TEST(TypedEdit, MaskDigitsFollowTheDateAndTimeFields)
{
    struct Case {
        const char *mask;
        TValueKind kind;
        const char *typed;
        const char *text;
    };
    // An underscore marks an open position and the separators are there from the start. A refused
    // character leaves the caret in place, so the next one is tried at the same position: 0960
    // gives 09:0_, as the 6 is refused and the 0 then taken.
    const std::vector<Case> cases = {
        {"dd.MM.yy", vkDate, "", "__.__.__"},
        {"dd.MM.yy", vkDate, "4", "__.__.__"},  // a day starts with 0 to 3
        {"dd.MM.yy", vkDate, "3", "3_.__.__"},
        {"dd.MM.yy", vkDate, "32", "3_.__.__"}, // after a 3 only 0 or 1
        {"dd.MM.yy", vkDate, "3113", "31.1_.__"}, // months 0-1, then 0-2 after a 1
        {"dd.MM.yy", vkDate, "311203", "31.12.03"},
        {"hh:mm", vkTime, "2359", "23:59"},
        {"hh:mm", vkTime, "39", "__:__"},
        {"hh:mm", vkTime, "24", "2_:__"},      // after a 2 only 0-3
        {"hh:mm", vkTime, "0960", "09:0_"},    // minutes start with 0-5
        {"hh:mm am/pm", vkTime, "2", "__:__ __"}, // twelve-hour: 0 or 1 first
        {"hh:mm am/pm", vkTime, "13", "1_:__ __"},
        {"hh:mm am/pm", vkTime, "0930xpm", "09:30 pm"}, // the marker takes A, P, then M
        {"hh:mm a/p", vkTime, "1030P", "10:30 P"},
        {"00-00", vkString, "a1b2", "12-__"},  // "0" takes digits only
        {"dd.MM.yyyy", vkDate, "31122003", "31.12.2003"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " typed " + c.typed);
        EditForm form;
        // The kind comes before the mask, so the mask is set on an edit that already knows whether
        // it holds a date or a time.
        form.a->SetValueKind(c.kind);
        form.a->SetMask(QLatin1String(c.mask));
        EXPECT_TRUE(form.a->UseMask());
        QTest::keyClicks(form.a, QLatin1String(c.typed));
        EXPECT_EQ(form.a->text(), QLatin1String(c.text));
        // The edit accepts no more characters than the mask has, separators included.
        EXPECT_EQ(form.a->maxLength(), form.a->EmptyMaskText().size());
    }
}

TEST(TypedEdit, MaskedEditingKeysAndValues)
{
    EditForm form;
    TsohoEdit *edit = form.a;
    edit->SetValueKind(vkDate);
    edit->SetMask(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(edit->text(), QStringLiteral("__.__.____"));
    QTest::keyClicks(edit, QStringLiteral("31122003"));
    // Read with day, month and year in the order of the mask, not in the order used by the
    // unmasked edits.
    EXPECT_EQ(edit->AsDate(), DateToValue(QDate(2003, 12, 31)));

    // Home, then Delete blanks the character at the caret and stays.
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("_1.12.2003"));
    EXPECT_EQ(edit->selectionStart(), 0);
    // Right steps over the dot.
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(edit->selectionStart(), 3);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("1"));
    // Backspace blanks the highlighted character and moves back, over the dot.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("_1._2.2003"));
    EXPECT_EQ(edit->selectionStart(), 1);
    // A selection of several characters is blanked, literals kept.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("__.__.____"));
    // A mask without digits counts as no date, 0.0, and setting 0 below brings the blank mask
    // back.
    EXPECT_EQ(edit->AsDate(), 0.0);

    // The mask is the format of the typed values.
    edit->SetAsDate(DateToValue(QDate(2004, 2, 29)));
    EXPECT_EQ(edit->text(), QStringLiteral("29.02.2004"));
    EXPECT_EQ(edit->AsDate(), DateToValue(QDate(2004, 2, 29)));
    edit->SetAsDate(0);
    EXPECT_EQ(edit->text(), QStringLiteral("__.__.____"));

    // An empty mask leaves no mask in force; UseMask without one is refused.
    edit->SetShowMessage(false);
    edit->SetMask(QString());
    edit->SetUseMask(true);
    EXPECT_FALSE(edit->UseMask());

    TsohoEdit time;
    time.SetValueKind(vkTime);
    time.SetMask(QStringLiteral("hh:mm am/pm"));
    // 21:30 is written as 09:30 pm, so reading it back as 21:30 depends on the marker and not just
    // on the digits.
    time.SetAsTime(TimeToValue(QTime(21, 30)));
    EXPECT_EQ(time.text(), QStringLiteral("09:30 pm"));
    EXPECT_EQ(ValueToTime(time.AsTime()), QTime(21, 30));
}

TEST(TypedEdit, FloatDigitsLimitTheFraction)
{
    // Holds to the end of the test, so the comma is the decimal separator both for the typing and
    // for AsFloat.
    tidewell::test::LocaleScope german("de_DE");
    EditForm form;
    form.a->SetValueKind(vkFloat);
    form.a->SetFloatDigits(2);
    form.a->setText(QStringLiteral("3,1"));
    form.a->end(false);
    // The 4 is the second digit of the fraction and is taken; the 5 would be the third and is
    // dropped.
    QTest::keyClicks(form.a, QStringLiteral("45"));
    EXPECT_EQ(form.a->text(), QStringLiteral("3,14"));
    form.a->home(false);
    // Even before the comma a digit is refused while the fraction is full, but the minus sign
    // after it still gets in.
    QTest::keyClicks(form.a, QStringLiteral("9"));
    EXPECT_EQ(form.a->text(), QStringLiteral("3,14")); // anywhere in the text
    QTest::keyClicks(form.a, QStringLiteral("-"));
    EXPECT_EQ(form.a->text(), QStringLiteral("-3,14"));
    EXPECT_EQ(form.a->AsFloat(), -3.14);
}

TEST(TypedEdit, TypedValues)
{
    TsohoEdit edit;
    edit.SetShowMessage(false);
    edit.SetValueKind(vkDate);
    edit.SetAsDate(0);
    EXPECT_EQ(edit.text(), QStringLiteral("00/00/00"));
    // Half a day is added to show that a date edit drops the time of day: the value read back is
    // the bare date.
    edit.SetAsDate(DateToValue(QDate(2003, 12, 31)) + 0.5);
    EXPECT_EQ(edit.text(), QStringLiteral("12/31/2003"));
    EXPECT_EQ(edit.AsDate(), DateToValue(QDate(2003, 12, 31)));
    edit.setText(QStringLiteral("nonsense"));
    EXPECT_EQ(edit.AsDate(), 0.0);

    // A setter of another kind changes nothing.
    edit.setText(QStringLiteral("12/31/2003"));
    // The kind is still vkDate, so these setters have no effect, and with messages off they say
    // nothing.
    edit.SetAsInteger(5);
    edit.SetAsFloat(5);
    edit.SetAsTime(0.5);
    EXPECT_EQ(edit.text(), QStringLiteral("12/31/2003"));

    edit.SetValueKind(vkDateTime);
    const TDateTime moment = DateTimeToValue(QDateTime(QDate(2003, 12, 31), QTime(22, 30)));
    edit.SetAsDateTime(moment);
    EXPECT_EQ(edit.text(), QStringLiteral("12/31/2003 10:30:00 PM"));
    EXPECT_EQ(edit.AsDateTime(), moment);
    // The zero date that a date edit shows also reads as 0.0 in the combined kind, without a time
    // behind it.
    edit.setText(QStringLiteral("00/00/00"));
    EXPECT_EQ(edit.AsDateTime(), 0.0);

    edit.SetValueKind(vkTime);
    edit.setText(QStringLiteral("  "));
    EXPECT_EQ(edit.AsTime(), 0.0);
    // Given a moment with a date, the time edit keeps the time part alone.
    edit.SetAsTime(moment);
    EXPECT_EQ(edit.text(), QStringLiteral("10:30:00 PM"));

    edit.SetValueKind(vkInteger);
    edit.setText(QStringLiteral("x"));
    EXPECT_EQ(edit.AsInteger(), 0);
    edit.SetAsInteger(-17);
    EXPECT_EQ(edit.AsInteger(), -17);

    // With ShowMessage on, a setter of another kind reports.
    edit.SetShowMessage(true);
    ErrorBoxWatch box;
    // Same wrong call as before, now with messages on. The box runs inside the setter, so its text
    // can be read at once.
    edit.SetAsDate(Today());
    EXPECT_EQ(box.message, QStringLiteral("Can not set date value! Wrong type of argument!"));
}

TEST(TypedEdit, DisplayTextWhileNotFocused)
{
    struct Case {
        TValueKind kind;
        const char *text;
        const char *format;
        bool round;
        const char *shows;
    };
    // Rounding comes before the format: 2.345 becomes 2.35 and is then shown as 2.350 with three
    // places. A text that is no number, or the zero date, is shown unchanged. For strings the
    // format fills digits into a pattern, with underscores for those that are missing.
    const std::vector<Case> cases = {
        {vkFloat, "1234.5", "#,##0.00", false, "1,234.50"},
        {vkFloat, "2.345", "", true, "2.35"},
        {vkFloat, "2.345", "0.000", true, "2.350"},
        {vkInteger, "1234", "#,##0", false, "1,234"},
        {vkFloat, "abc", "0.00", false, "abc"},
        {vkDate, "12/31/2003", "d MMMM yyyy", false, "31 December 2003"},
        {vkDate, "00/00/00", "d MMMM yyyy", false, "00/00/00"},
        {vkTime, "9:05:00 PM", "HH:mm", false, "21:05"},
        {vkString, "5551234", "000-0000;0;_", false, "555-1234"},
        {vkString, "555", "000-0000;0;_", false, "555-____"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TsohoEdit edit;
        edit.SetValueKind(c.kind);
        edit.setText(QLatin1String(c.text));
        edit.SetDisplayFormat(QLatin1String(c.format));
        edit.SetRoundValue(c.round);
        EXPECT_EQ(edit.GetDisplayText(), QLatin1String(c.shows));
    }

    EditForm form;
    form.b->setText(QStringLiteral("secret"));
    form.b->SetPasswordChar(QLatin1Char('*'));
    form.b->OnGetDisplayText = [](TsohoFlatEdit *, QString &Text) { Text += QStringLiteral("!"); };
    // The six characters are hidden first and the handler adds its mark to the result, so the mark
    // itself is shown.
    EXPECT_EQ(form.b->GetDisplayText(), QStringLiteral("******!"));
    EXPECT_TRUE(form.b->ShowsDisplayText());
    EXPECT_FALSE(form.a->ShowsDisplayText());
    // Deactivating the window keeps the focused edit editing.
    QTest::keyClick(form.a, Qt::Key_Tab);
    // Tab took the focus from the first edit to the second, so the two have changed roles.
    EXPECT_TRUE(form.a->ShowsDisplayText());
    EXPECT_FALSE(form.b->ShowsDisplayText());
}

TEST(TypedEdit, DialogKeysAndUndo)
{
    // Enter reaches the dialog's default button.
    {
        // In a scope of its own, so that this dialog is gone before the next one is shown and has
        // to become active.
        EditForm form;
        int clicks = 0;
        QObject::connect(form.ok, &QPushButton::clicked, [&clicks] { ++clicks; });
        QTest::keyClicks(form.a, QStringLiteral("name"));
        QTest::keyClick(form.a, Qt::Key_Return);
        EXPECT_EQ(clicks, 1);
    }
    // Escape undoes the typing and reaches the dialog.
    QDialog dialog;
    auto *edit = new TsohoEdit(&dialog);
    // Set before the edit gets the focus, so this is the text the undo keys go back to.
    edit->setText(QStringLiteral("start"));
    int undos = 0;
    edit->OnUndo = [&undos](TsohoFlatEdit *) { ++undos; };
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("ed"));
    // One undo takes back all that was typed since entry, not a single character, and calls OnUndo
    // once.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("start"));
    EXPECT_EQ(undos, 1);
    QTest::keyClicks(edit, QStringLiteral("er"));
    // The older key for undo does the same; it must not delete a character as a plain Backspace
    // would.
    QTest::keyClick(edit, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("start"));
    EXPECT_EQ(undos, 2);
    QTest::keyClicks(edit, QStringLiteral("le"));
    bool rejected = false;
    QObject::connect(&dialog, &QDialog::rejected, [&rejected] { rejected = true; });
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("start"));
    EXPECT_TRUE(rejected);
}

TEST(TypedEdit, SideButtonPlacementAndLabel)
{
    QWidget window;
    window.resize(300, 200);
    auto *label = new TsohoLabel(&window);
    label->SetPosition(wlpTop);
    label->setGeometry(10, 10, 200, 16);
    auto *edit = new TsohoEdit(&window);
    edit->SetValueKind(vkFloat);
    edit->SetRightControl(true);
    label->SetFocusControl(edit);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    TsohoBitBtn *button = edit->SideButton();
    ASSERT_NE(button, nullptr);
    const QRect e = edit->geometry();
    // QRect::right() is the last pixel inside, so adding 3 leaves a gap of two pixels. The button
    // is a square as high as the edit.
    EXPECT_EQ(button->geometry(), QRect(e.right() + 3, e.y(), e.height(), e.height()));
    EXPECT_TRUE(button->isVisible());
    // Clicking the button must not take the focus from the edit, which would start the check made
    // on leaving.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button->NumGlyphs(), 2);
    // Two pictures side by side, 14 pixels each.
    EXPECT_EQ(button->Glyph()->Width(), 28);
    // The label gives the edit its width less the button's.
    EXPECT_EQ(edit->VisibleSideButtonWidth(), e.height() + 2);
    // The label is 200 wide, and the edit gets what is left after the button and the gap of two
    // pixels, so that both end at the same right edge.
    label->UpdateFocusControl();
    EXPECT_EQ(edit->width() + edit->VisibleSideButtonWidth(), 200);
    EXPECT_EQ(button->geometry().right(), label->geometry().right());

    edit->move(20, 100);
    EXPECT_EQ(button->pos(), QPoint(20 + edit->width() + 2, 100));
    // The button hides with its edit and then counts as having no width.
    edit->hide();
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(edit->VisibleSideButtonWidth(), 0);
    edit->show();
    EXPECT_TRUE(button->isVisible());

    // A string edit has no picture of its own for the button, but the button stays until the right
    // control is switched off.
    edit->SetValueKind(vkString);
    EXPECT_TRUE(button->Glyph()->Empty());
    edit->SetRightControl(false);
    EXPECT_FALSE(button->isVisible());
}

TEST(TypedEdit, SideButtonOpensTheCalculatorAndThePicker)
{
    EditForm form;
    TsohoEdit *edit = form.a;
    edit->SetValueKind(vkInteger);
    edit->SetRightControl(true);
    edit->setText(QStringLiteral("10"));
    int rightClicks = 0;
    edit->OnRightClick = [&rightClicks](TsohoCustomEdit *) { ++rightClicks; };

    // 10 / 4 = 2.5, which an integer edit takes rounded half away from zero.
    QString startShown;
    // Runs while the click below is still in progress. The display is read before a key is sent,
    // so it shows the value handed over by the edit.
    modaldriver::OnNextModal<TsohoCalculatorForm>([&](TsohoCalculatorForm *calc) {
        startShown = calc->DispL->text();
        QTest::keyClicks(calc, QStringLiteral("/4="));
        QTest::keyClick(calc, Qt::Key_Return, Qt::ControlModifier);
    });
    // Returns only when the calculator has closed, so the result can be checked on the next lines.
    QTest::mouseClick(edit->SideButton(), Qt::LeftButton);
    EXPECT_EQ(startShown, QStringLiteral("10 "));
    EXPECT_EQ(edit->text(), QStringLiteral("3"));
    EXPECT_EQ(rightClicks, 1);
    EXPECT_EQ(form.dialog.focusWidget(), edit);

    edit->SetValueKind(vkFloat);
    modaldriver::OnNextModal<TsohoCalculatorForm>([](TsohoCalculatorForm *calc) {
        QTest::keyClicks(calc, QStringLiteral("/4="));
        QTest::keyClick(calc, Qt::Key_Return, Qt::ControlModifier);
    });
    // Starts from the 3 left by the rounding, and 3 / 4 = 0.75 is kept whole by the float kind.
    // ButtonClick acts like a click with the mouse.
    edit->ButtonClick();
    EXPECT_EQ(edit->text(), QStringLiteral("0.75"));

    // Cancelled: the value stays, OnRightClick still fires.
    modaldriver::OnNextModal<TsohoCalculatorForm>([](TsohoCalculatorForm *calc) {
        QTest::keyClicks(calc, QStringLiteral("9"));
        QTest::keyClick(calc, Qt::Key_Escape);
    });
    edit->ButtonClick();
    EXPECT_EQ(edit->text(), QStringLiteral("0.75"));
    // One call for each of the three openings, the cancelled one included.
    EXPECT_EQ(rightClicks, 3);

    // A date edit opens the picker under itself (CenterDialog off), starting with today.
    edit->SetValueKind(vkDate);
    edit->SetCenterDialog(false);
    edit->setText(QStringLiteral("00/00/00"));
    QDate startDate;
    QPoint at;
    modaldriver::OnNextModal<TSoCalendarForm>([&](TSoCalendarForm *picker) {
        // Date and position are taken before the selection is changed, as they are to show how the
        // picker opened.
        startDate = picker->MonthE->selectedDate();
        at = picker->pos();
        picker->MonthE->setSelectedDate(QDate(2004, 7, 4));
        QTest::mouseClick(picker->OkB, Qt::LeftButton);
    });
    edit->ButtonClick();
    EXPECT_EQ(startDate, QDate::currentDate());
    // Left edges in line and one pixel below the edit, in screen coordinates, as the picker is a
    // window of its own.
    EXPECT_EQ(at, edit->mapToGlobal(QPoint(0, edit->height() + 1)));
    EXPECT_EQ(edit->text(), QStringLiteral("7/4/2004"));
}

TEST(TypedEdit, LightLabelHeightAndBorder)
{
    EditForm form;
    auto *label = new TsohoLabel(&form.dialog);
    label->SetAlive(true);
    form.b->SetLightLabel(label);
    EXPECT_FALSE(label->Active());
    // The label lights up with the focus of the edit tied to it and goes dark when the focus
    // returns to the other edit.
    form.b->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(label->Active());
    EXPECT_EQ(form.b->selectedText(), form.b->text());
    form.a->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(label->Active());

    // HeightAuto keeps the edit at least a line and five pixels high.
    const int least = form.a->fontMetrics().height() + 5;
    form.a->resize(100, 4);
    EXPECT_EQ(form.a->height(), least);
    form.a->SetHeightAuto(false);
    // The same request as above; with HeightAuto off the four pixels are accepted.
    form.a->resize(100, 4);
    EXPECT_EQ(form.a->height(), 4);

    // The flat border's bottom line swaps its two rows while the edit is active.
    form.b->SetEditStyle(weFlat);
    form.b->SetHighLight(QColor(Qt::red));
    form.b->SetShadow(QColor(Qt::blue));
    // Paints the edit anew at each call and returns the colours of its last two rows, upper one
    // first, taken in the middle to stay clear of the side borders.
    const auto bottomRows = [&form] {
        const QImage image = form.b->grab().toImage();
        const int x = image.width() / 2;
        return std::make_pair(QColor(image.pixel(x, image.height() - 2)), QColor(image.pixel(x, image.height() - 1)));
    };
    EXPECT_EQ(bottomRows(), std::make_pair(QColor(Qt::red), QColor(Qt::blue)));
    form.b->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(bottomRows(), std::make_pair(QColor(Qt::blue), QColor(Qt::red)));
}
