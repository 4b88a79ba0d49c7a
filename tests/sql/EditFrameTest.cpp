// The SQL editor frame with real widgets: its commands and their states, keystrokes, bookmarks,
// case commands, drops of editor text, the caret status, files.
#include "platform/Exception.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/StatusBar.h"
#include "shell/ExplorerDrag.h"
#include "sql/EditFm.h"
#include "sql/InsightList.h"
#include "sql/MySQLMemo.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/sql/MemoFixtures.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>

#include <memory>

namespace {

// A shown, active frame in a window of its own, with a status bar.
struct ShownFrame {
    // Builds the scene the frame tests start from: a visible, active window holding the frame
    // above a status bar. The frame and the status bar get the window as their parent, so nothing
    // here deletes them. The order matters at the end, because the editor can take the keyboard
    // focus only once its window is active.
    ShownFrame()
    {
        window = std::make_unique<QWidget>();
        window->resize(640, 360);
        frame = new TEditFrame(window.get());
        frame->setGeometry(0, 0, 640, 330);
        status = new TStatusBar(window.get());
        status->AddPanel(120);
        status->AddPanel(80);
        status->setGeometry(0, 330, 640, 30);
        // The two panels added above are the ones CaretStatus reads: 0 holds the caret position
        // and 1 the modified mark.
        frame->StatusBar = status;
        window->show();
        window->activateWindow();
        // An EXPECT is used because the ASSERT macros return from the function, which a
        // constructor does not allow. A window that never becomes active is recorded as a failure
        // and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        frame->smmEdit->setFocus();
    }
    // The hooks live outside the frame, and the tests install lambdas that refer to their own
    // locals, so they are emptied here before the next test can call them. A destructor body runs
    // before the members go, so the window and its frame are already taken down with empty hooks.
    ~ShownFrame() { EditFrameHooks() = TEditFrameHooks(); }

    TMySQLMemo *memo() const { return frame->smmEdit; }
    // Recomputes the states of the commands at once. Tests call it after changing the text, the
    // clipboard, the selection or a hook, and before they read a state or use a command that
    // depends on it.
    void Update() const { frame->ActionList->UpdateActions(); }
    // Sends the key straight to the editor. The key is an int so that tables such as the one in
    // Keystrokes can hold it as a plain number.
    void Key(int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier) const { QTest::keyClick(memo(), Qt::Key(Key), Mods); }

    // Declared ahead of the window so that it is destroyed after it: the editor is gone before its
    // settings scope ends.
    shellfixtures::SettingsScope scope;
    std::unique_ptr<QWidget> window;
    TEditFrame *frame = nullptr;
    TStatusBar *status = nullptr;
};

// Turns a menu into a list of captions with "*" after the checked ones, such as "Bookmark 2*". One
// comparison then covers the order, the texts and the check marks.
QStringList Captions(const QMenu *Menu)
{
    QStringList out;
    for (const QAction *a : Menu->actions())
        out << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
    return out;
}

} // namespace

TEST(EditFrame, ReadOnlyFrameKeepsOnlyTheReadingCommands)
{
    ShownFrame f;
    // With the printing and template hooks installed, only the read-only rule decides.
    EditFrameHooks().PrintEditorText = [](TMyDatabase *, const QStringList &, bool) {};
    EditFrameHooks().InsertTemplate = [](TEditFrame *) {};
    // The clipboard, the text and the selection are filled so that no command has another reason
    // to be off. An empty clipboard alone would switch off Paste, and a blank text would switch
    // off Print.
    QApplication::clipboard()->setText(QStringLiteral("x"));
    f.frame->SetEditorText(QStringLiteral("select 1"));
    f.memo()->selectAll();

    // Both arrays are indexed by the read-only flag: element 0 is the state in an editable frame,
    // element 1 in a read-only one. For aReplace, {true, true} and {true, false} mean that it
    // stays in sight but goes grey.
    struct Row {
        TAction *action;
        bool visible[2];
        bool enabled[2];
    };
    TEditFrame *e = f.frame;
    const Row rows[] = {
        // Qt disables what it hides.
        {e->aCut, {true, false}, {true, false}},         {e->aPaste, {true, false}, {true, false}},
        {e->aLoadFromFile, {true, false}, {true, false}}, {e->aReplace, {true, true}, {true, false}},
        {e->aInsertTemplate, {true, true}, {true, false}}, {e->aCopy, {true, true}, {true, true}},
        {e->aFind, {true, true}, {true, true}},          {e->aSaveToFile, {true, true}, {true, true}},
        {e->aPreview, {true, true}, {true, true}},       {e->aPrint, {true, true}, {true, true}},
    };
    // The editable pass comes first, so the loop ends with a read-only frame, which the keystrokes
    // below need.
    for (int readOnly = 0; readOnly < 2; ++readOnly) {
        f.frame->SetReadOnly(readOnly == 1);
        f.Update();
        for (const Row &r : rows) {
            EXPECT_EQ(r.action->isVisible(), r.visible[readOnly]) << r.action->objectName().toStdString() << readOnly;
            EXPECT_EQ(r.action->isEnabled(), r.enabled[readOnly]) << r.action->objectName().toStdString() << readOnly;
        }
    }
    // Read-only: typing changes nothing and no completion opens.
    QTest::keyClick(f.memo(), Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClicks(f.memo(), QStringLiteral("se"));
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral("select 1"));
    // The completion list may not have been created at all by now, so a null pointer passes as
    // well as a hidden list.
    EXPECT_TRUE(!ExistingInsightList() || !ExistingInsightList()->isVisible());
}

TEST(EditFrame, PasteAndItsShortcutFollowTheClipboard)
{
    ShownFrame f;
    // The empty clipboard comes first on purpose: the loop leaves "abc" there and the command
    // enabled, and the paste after it relies on both.
    for (const QString &clip : {QString(), QStringLiteral("abc")}) {
        QApplication::clipboard()->setText(clip);
        f.Update();
        EXPECT_EQ(f.frame->aPaste->isEnabled(), !clip.isEmpty());
        // While there is nothing to paste the command gives up its key sequence too, instead of
        // holding Ctrl+V while disabled.
        EXPECT_EQ(f.frame->aPaste->shortcut(), clip.isEmpty() ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_V));
    }
    // The shortcut pastes through the command.
    f.Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral("abc"));
}

TEST(EditFrame, PrintAndPreviewWaitForTextAndForTheReportModule)
{
    ShownFrame f;
    f.frame->SetEditorText(QStringLiteral("select 1\nfrom dual"));
    f.Update();
    // No report module: no printing.
    EXPECT_FALSE(f.frame->aPrint->isEnabled());
    EXPECT_FALSE(f.frame->aPreview->isEnabled());

    QStringList printed;
    // Records each call as the mode followed by the lines. The preview of the two-line text must
    // therefore give "preview", "select 1", "from dual", which shows that the lines arrive
    // separately and without their breaks.
    EditFrameHooks().PrintEditorText = [&](TMyDatabase *, const QStringList &lines, bool preview) {
        printed << (preview ? QStringLiteral("preview") : QStringLiteral("print")) << lines;
    };
    // The command states were last computed without the hook, so they are refreshed before the
    // commands are expected to be on.
    f.Update();
    EXPECT_TRUE(f.frame->aPrint->isEnabled());
    EXPECT_TRUE(f.frame->aPreview->Execute());
    EXPECT_EQ(printed, (QStringList{"preview", "select 1", "from dual"}));

    // Blanks of every kind, also past ASCII, leave nothing to print; any other character is text.
    const struct {
        QString text;
        bool printable;
    } cases[] = {
        {QStringLiteral("  \n\t\n "), false},
        {QString(), false},
        {QStringLiteral(" \u00a0\u2003\r\n"), false},
        {QStringLiteral(" \u00a0\u00e9"), true},
        {QStringLiteral("\n\n  x"), true},
    };
    // The hook stays installed through the whole loop, which leaves the text as the one thing that
    // decides.
    for (const auto &c : cases) {
        f.frame->SetEditorText(c.text);
        f.Update();
        EXPECT_EQ(f.frame->aPrint->isEnabled(), c.printable) << qPrintable(c.text);
        EXPECT_EQ(f.frame->aPreview->isEnabled(), c.printable) << qPrintable(c.text);
    }
}

TEST(EditFrame, BookmarkMenusAndKeys)
{
    ShownFrame f;
    f.frame->SetEditorText(QStringLiteral("line one\nline two\nline three\nline four"));
    f.memo()->SetCaretPos(3, 6);
    f.Key(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    f.memo()->SetCaretPos(1, 1);
    f.Key(Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier); // Shift+2 on a US keyboard
    EXPECT_EQ(f.frame->BookmarkLine(2), 1);
    f.memo()->SetCaretPos(3, 6);
    f.Key(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    f.memo()->SetCaretPos(4, 2);
    f.Key(Qt::Key_7, Qt::ControlModifier | Qt::ShiftModifier);
    f.memo()->SetCaretPos(1, 1);

    // Called directly, this brings both submenus up to date without a menu opening on the screen.
    f.frame->pmEditPopup();
    QStringList toggles;
    // The toggle menu lists all ten numbers, set or not, so a position in it equals the bookmark
    // number. The menu for going to a bookmark lists just the set ones, so there position 0 is
    // bookmark 2.
    for (int n = 0; n < 10; ++n)
        toggles << QStringLiteral("Bookmark %1%2").arg(n).arg(n == 2 || n == 7 ? QStringLiteral("*") : QString());
    EXPECT_EQ(Captions(f.frame->miToggleBookmarks), toggles);
    EXPECT_EQ(Captions(f.frame->miGotoBookmarks), (QStringList{"Bookmark 2*", "Bookmark 7*"}));

    // Going to one by the menu and by Ctrl+digit.
    f.frame->miGotoBookmarks->actions().at(0)->trigger();
    EXPECT_EQ(f.memo()->GetCaretLine(), 3);
    // A bookmark brings back the column as well as the line: 6 is where the caret stood when the
    // key set it.
    EXPECT_EQ(f.memo()->GetCaretColumn(), 6);
    f.Key(Qt::Key_7, Qt::ControlModifier);
    EXPECT_EQ(f.memo()->GetCaretLine(), 4);
    EXPECT_EQ(f.memo()->GetCaretColumn(), 2);

    // Toggling a set one clears it.
    f.frame->miToggleBookmarks->actions().at(2)->trigger();
    // The captions have to be brought up to date again before they show that bookmark 2 is gone.
    f.frame->pmEditPopup();
    EXPECT_EQ(Captions(f.frame->miGotoBookmarks), (QStringList{"Bookmark 7*"}));
    EXPECT_EQ(f.frame->BookmarkLine(2), 0);
}

TEST(EditFrame, CaseCommandsKeepTheSelection)
{
    ShownFrame f;
    struct Case {
        // A pointer to member lets the table name the command without a frame; the loop applies it
        // to the frame of this test.
        TAction *TEditFrame::*action;
        QString after;
    } cases[] = {
        {&TEditFrame::aCaseToggle2, QStringLiteral("AbC")},
        {&TEditFrame::aCaseToggle, QStringLiteral("AbC")},
        {&TEditFrame::aCaseUpper, QStringLiteral("ABC")},
        {&TEditFrame::aCaseLower, QStringLiteral("abc")},
    };
    // Each round starts from the same text, because the command before has changed it. "aBc" has
    // both cases in it, so each of the four results differs from the start and a command that does
    // nothing cannot pass.
    for (const Case &c : cases) {
        f.frame->SetEditorText(QStringLiteral("x aBc y"));
        // The first argument is a position counted from 1 and the second a length: in "x aBc y", 3
        // and 3 pick "aBc".
        f.memo()->SelectCharRange(3, 3);
        f.Update();
        ASSERT_TRUE((f.frame->*c.action)->Execute());
        EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral("x %1 y").arg(c.after));
        EXPECT_EQ(f.memo()->selectedText(), c.after);
    }
    // The keys: Alt+Up is Initial Capital.
    f.frame->SetEditorText(QStringLiteral("aBc"));
    // The case commands are off without a selection, so the key would do nothing if the text were
    // not selected first.
    f.memo()->selectAll();
    f.Key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral("AbC"));
    EXPECT_EQ(f.memo()->selectedText(), QStringLiteral("AbC"));
    // Nothing selected: the commands are off.
    f.memo()->SetCaretPos(1, 1);
    f.Update();
    // Placing the caret dropped the selection, and the refreshed state must show it.
    EXPECT_FALSE(f.frame->aCaseUpper->isEnabled());
}

TEST(EditFrame, Keystrokes)
{
    // One keystroke: the text and caret before it, the key, and the text and caret expected after
    // it. Lines and columns count from 1, and the name labels a failure.
    struct Row {
        const char *name;
        QString text;
        int line, column;
        int key;
        Qt::KeyboardModifiers mods;
        QString after;
        int afterLine, afterColumn;
    };
    const auto C = Qt::ControlModifier, S = Qt::ShiftModifier;
    // Some rows differ in the caret alone. Ctrl+N and Ctrl+M both turn "abcd" into two lines at
    // column 3, but the first leaves the caret at 1:3 and the second takes it to 2:1. In "f(a,
    // (b))" the outer bracket closes at column 9, so the caret ends behind it, at column 10.
    const Row rows[] = {
        {"delete line", "a\nbb\nc", 2, 2, Qt::Key_Y, C, "a\nc", 2, 1},
        {"delete to line end", "abc def\nx", 1, 4, Qt::Key_Y, C | S, "abc\nx", 1, 4},
        {"delete word", "abc def", 1, 5, Qt::Key_T, C, "abc ", 1, 5},
        {"insert line", "abcd", 1, 3, Qt::Key_N, C, "ab\ncd", 1, 3},
        {"line break", "abcd", 1, 3, Qt::Key_M, C, "ab\ncd", 2, 1},
        {"block indent", "ab", 1, 1, Qt::Key_I, C | S, "\tab", 1, 2},
        {"block unindent", "\tab", 1, 2, Qt::Key_U, C | S, "ab", 1, 1},
        {"matching bracket", "f(a, (b))", 1, 2, Qt::Key_B, C | S, "f(a, (b))", 1, 10},
        {"no QScintilla transpose", "ab\ncd", 2, 1, Qt::Key_L, C | S, "ab\ncd", 2, 1},
    };
    for (const Row &r : rows) {
        // A new frame for each row keeps the undo history, the selection and the modes of one
        // keystroke away from the next.
        ShownFrame f;
        // With tabs on, one indent step is a single tab character, which is why the indent rows
        // expect "\tab" and the caret at column 2.
        f.memo()->setIndentationsUseTabs(true);
        f.frame->SetEditorText(r.text);
        f.memo()->SetCaretPos(r.line, r.column);
        f.Key(r.key, r.mods);
        EXPECT_EQ(f.frame->GetEditorText(), r.after) << r.name;
        EXPECT_EQ(f.memo()->GetCaretLine(), r.afterLine) << r.name;
        EXPECT_EQ(f.memo()->GetCaretColumn(), r.afterColumn) << r.name;
    }

    // Both undo and both redo keys.
    ShownFrame f;
    // The two letters are typed one after the other but have to come back as one undo step: a
    // single Ctrl+Z empties the editor.
    QTest::keyClicks(f.memo(), QStringLiteral("ab"));
    f.Key(Qt::Key_Z, C);
    EXPECT_EQ(f.frame->GetEditorText(), QString());
    f.Key(Qt::Key_Z, C | S);
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral("ab"));
    f.Key(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(f.frame->GetEditorText(), QString());
    f.Key(Qt::Key_Backspace, Qt::AltModifier | S);
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral("ab"));
    // Column selection mode selects a rectangle.
    f.frame->SetEditorText(QStringLiteral("abc\ndef"));
    // After the mode key, plain arrow keys extend the selection without Shift. One step right and
    // one down from 1:1 cover a rectangle one column wide and two lines high, and Scintilla
    // reports one selection for each line, hence 2.
    f.memo()->SetCaretPos(1, 1);
    f.Key(Qt::Key_C, C | S);
    f.Key(Qt::Key_Right);
    f.Key(Qt::Key_Down);
    EXPECT_EQ(f.memo()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONMODE), long(QsciScintillaBase::SC_SEL_RECTANGLE));
    EXPECT_EQ(f.memo()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS), 2);
}

TEST(EditFrame, CaretStatus)
{
    ShownFrame f;
    f.frame->SetEditorText(QStringLiteral("a\nb\n0123456789abcdef"));
    f.memo()->SetCaretPos(3, 12);
    f.frame->UpdateStatusBar();
    // Line and column are each padded to five characters around the colon: "    3" and "   12".
    EXPECT_EQ(f.status->PanelText(0), QStringLiteral("    3:   12"));

    // Modified shows only when the container asks for it.
    f.frame->SetModified(true);
    EXPECT_EQ(f.status->PanelText(1), QString());
    // The flag is taken back first, so that setting it again after ShowModified is on is a real
    // change and reaches the panel.
    f.frame->SetModified(false);
    f.frame->ShowModified = true;
    f.frame->SetModified(true);
    EXPECT_EQ(f.status->PanelText(1), QStringLiteral("Modified"));
}

TEST(EditFrame, DraggedTextMovesWithinOneEditorAndBetweenEditors)
{
    ShownFrame f;
    f.frame->SetEditorText(QStringLiteral("abc def"));
    f.memo()->SelectCharRange(1, 3);
    // Plays a drag onto the given place, line and column counted from 1, and returns whether the
    // editor accepted the drag as it entered. It takes over the data and deletes it once both
    // events are done, since the events do not own it.
    const auto drop = [](TMySQLMemo *target, QMimeData *data, int line, int column) {
        // Scintilla counts lines and columns from 0, hence the two subtractions. The position it
        // returns is then turned into a point in the editor, moved by a pixel or two so that it
        // falls inside the character cell and not on its edge.
        const long pos = target->SendScintilla(QsciScintillaBase::SCI_FINDCOLUMN, static_cast<unsigned long>(line - 1),
                                               long(column - 1));
        const QPoint at(int(target->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, pos)) + 1,
                        int(target->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0ul, pos)) + 2);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &enter);
        // The answer is kept here, but the drop is sent in either case. A refused drag must
        // therefore also leave the text alone when a drop arrives anyway.
        const bool accepted = enter.isAccepted();
        QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &dropped);
        delete data;
        return accepted;
    };
    // Column 8 lies just behind the seven characters of "abc def". Moving "abc" there takes it
    // away from the front, which leaves " defabc".
    EXPECT_TRUE(drop(f.memo(), f.memo()->SelectionMimeData(), 1, 8));
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral(" defabc"));

    // Into another frame: the text leaves the first editor.
    TEditFrame other(f.window.get());
    // The second frame is a local with the window as its parent. Being declared after the fixture
    // it is destroyed first, and a Qt object leaves its parent as it goes, so the window does not
    // delete it again.
    other.setGeometry(0, 0, 300, 100);
    other.show();
    other.SetEditorText(QStringLiteral("xy"));
    // In " defabc", position 2 and length 3 pick "def". It lands between "x" and "y" of the other
    // frame.
    f.memo()->SelectCharRange(2, 3);
    EXPECT_TRUE(drop(other.smmEdit, f.memo()->SelectionMimeData(), 1, 2));
    EXPECT_EQ(other.GetEditorText(), QStringLiteral("xdefy"));
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral(" abc"));

    // Plain text from elsewhere and any drop on a read-only frame are refused.
    auto *plain = new QMimeData;
    plain->setText(QStringLiteral("zz"));
    EXPECT_FALSE(drop(other.smmEdit, plain, 1, 1));
    other.SetReadOnly(true);
    // This data comes from an editor, a kind the frame took a moment ago, so the read-only state
    // is the one reason left to refuse it.
    f.memo()->SelectCharRange(1, 2);
    EXPECT_FALSE(drop(other.smmEdit, f.memo()->SelectionMimeData(), 1, 1));
    // One check covers both refused drops, the plain text and the one on the read-only frame. The
    // source must keep its text too, because a move that was not taken may not delete anything.
    EXPECT_EQ(other.GetEditorText(), QStringLiteral("xdefy"));
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral(" abc"));
}

TEST(EditFrame, FilesAreUtf8WithCrLfAndLegacyTextStillReads)
{
    ShownFrame f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.sql"));
    int changes = 0;
    // Starts as something other than null, so that the null expected after loading can only have
    // been written by the change handler.
    QObject *sender = f.memo();
    f.memo()->OnChange = [&](QObject *s) {
        ++changes;
        sender = s;
    };
    f.frame->SetEditorText(QStringLiteral("select 'é'\nfrom t"));
    changes = 0;
    f.frame->SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The é becomes the two bytes C3 A9, each line ends in CR LF, the last one included, and no
    // byte order mark comes first. Loading drops the final break again, so the text returns
    // without an empty last line.
    EXPECT_EQ(file.readAll(), QByteArray("select '\xC3\xA9'\r\nfrom t\r\n"));
    file.close();

    f.frame->SetEditorText(QString());
    // Clearing the editor may itself count as a change, so the count starts again right before the
    // load.
    changes = 0;
    f.frame->LoadFromFile(path);
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral("select 'é'\nfrom t"));
    // The last change event has no sender.
    EXPECT_GE(changes, 1);
    EXPECT_EQ(sender, nullptr);

    // Not valid UTF-8: read as 8-bit text.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The byte E9 would open a three-byte sequence in UTF-8, but a carriage return follows, so the
    // file cannot be decoded that way. Read as 8-bit text the same byte is é.
    file.write("a\xE9\r\nb\r\n");
    file.close();
    f.frame->LoadFromFile(path);
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral("aé\nb"));

    // A missing file raises, and the text stays.
    EXPECT_THROW(f.frame->LoadFromFile(dir.filePath(QStringLiteral("none.sql"))), EFOpenError);
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral("aé\nb"));
    // Saving does not create missing folders; it fails with the exception for files that cannot be
    // created.
    EXPECT_THROW(f.frame->SaveToFile(dir.filePath(QStringLiteral("no/such/dir.sql"))), EFCreateError);
}

TEST(EditFrame, MenuOrderAndDialogs)
{
    ShownFrame f;
    QStringList items;
    for (const QAction *a : f.frame->pmEdit->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The whole menu is compared as one list, with "-" for a separator, so a moved, missing or
    // additional entry fails. The texts keep their "&" marks, which fixes the shortcut letters
    // too.
    EXPECT_EQ(items, (QStringList{"-", "Toggle Bookmarks", "Goto Bookmarks", "-", "Cu&t", "&Copy", "&Paste",
                                  "Select &All", "-", "Find...", "Replace...", "Search Again", "Incremental Search",
                                  "-", "Go to Line Number...", "-", "Change Case", "-", "Load from File...",
                                  "Save to File...", "-", "Preview", "Print", "-", "&Properties"}));
    // The options dialog waits for its hook.
    emit f.frame->pmEdit->aboutToShow();
    EXPECT_FALSE(f.frame->miProperties->isEnabled());
    int shown = 0;
    EditFrameHooks().ShowEditorOptions = [&] { ++shown; };
    // The signal alone refreshes the states, as opening the menu would, without a popup that would
    // have to be closed again.
    emit f.frame->pmEdit->aboutToShow();
    // Triggering a disabled action does nothing, so the test stops here if the hook has not
    // enabled it.
    ASSERT_TRUE(f.frame->miProperties->isEnabled());
    f.frame->miProperties->trigger();
    EXPECT_EQ(shown, 1);

    EXPECT_EQ(f.frame->dlgOpen->windowTitle(), QStringLiteral("Open SQL File"));
    EXPECT_EQ(f.frame->dlgOpen->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(f.frame->dlgSave->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(f.frame->dlgSave->defaultSuffix(), QStringLiteral("sql"));
    EXPECT_EQ(f.frame->dlgSave->nameFilters(),
              (QStringList{"SQL Files (*.sql)", "Text Files (*.txt)", "All Files (*)"}));
}

// A name typed without its extension finds the script, on a file system where case counts too:
// the dialog adds the extension the files have, and opens from where it was when the database
// has no metadata folder (an empty folder would leave it on the bare list of drives).
TEST(EditFrame, OpenDialogFindsAScriptTypedWithoutItsExtension)
{
    ShownFrame f;
    QTemporaryDir dir;
    tidewell::test::WriteFile(dir.filePath(QStringLiteral("script.sql")), "select 1");
    f.frame->dlgOpen->setDirectory(dir.path());
    // Having no database is a case without a metadata folder, so the dialog must keep the folder
    // set on the line before.
    f.frame->SetDatabase(nullptr);
    QString warning;
    QTimer answer;
    // This handler runs from the event loop of the open dialog. A message box is looked for first,
    // because the file dialog stays visible behind one and would otherwise be filled in again.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            warning = box->text();
            box->reject();
        } else if (f.frame->dlgOpen->isVisible()) {
            // Both paths are made canonical, since a temporary folder can be reached through a
            // symbolic link and then has two spellings.
            EXPECT_EQ(QDir(f.frame->dlgOpen->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
            // "fileNameEdit" is the object name inside Qt's own file dialog, so this way of typing
            // needs that dialog and not one drawn by the system.
            f.frame->dlgOpen->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("script"));
            f.frame->dlgOpen->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
            // A refused name leaves the dialog open behind its warning.
            if (f.frame->dlgOpen->isVisible())
                QTimer::singleShot(100, f.frame->dlgOpen, &QDialog::reject);
        }
    });
    // The timer has to run before the command is triggered: the checks after the trigger count on
    // the dialog being closed by then.
    answer.start(20);
    f.Update();
    ASSERT_TRUE(f.frame->aLoadFromFile->isEnabled());
    f.frame->aLoadFromFile->trigger();
    EXPECT_EQ(warning, QString());
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral("select 1"));
}

// Return in the dialog's completion list opens the file it names, and the list goes with the
// dialog instead of staying painted over the editor.
TEST(EditFrame, OpenDialogLeavesNoCompletionListBehind)
{
    ShownFrame f;
    QTemporaryDir dir;
    const QString path = tidewell::test::WriteFile(dir.filePath(QStringLiteral("script.sql")), "select 2");
    QFileDialog *dialog = f.frame->dlgOpen;
    dialog->setDirectory(dir.path());
    // A guarded pointer, which turns null if the list is destroyed. It doubles as the mark that
    // the list has been found, and from then on the timer does nothing.
    QPointer<QAbstractItemView> list;
    QTimer step;
    // Counts timer ticks since the path was typed. At 20 ms each, 25 ticks give the list about
    // half a second; then the field is cleared, and the next tick finds it empty and types the
    // path again.
    int waited = 0;
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (!dialog->isVisible() || list)
            return;
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (edit->text().isEmpty()) {
            QTest::keyClicks(edit, path);
            waited = 0;
            return;
        }
        if (QCompleter *completer = edit->completer(); completer && completer->popup()->isVisible()) {
            // Kept before Return is sent, because that key can close the dialog and the list with
            // it.
            list = completer->popup();
            QTest::keyClick(list, Qt::Key_Return);
        } else if (++waited == 25) {
            // The dialog reads folders in a thread of its own; keys typed before it had read this
            // one complete nothing. Typed again once it has.
            edit->clear();
        }
    });
    step.start(20);
    // A list that never shows ends the dialog, and the test fails below.
    QTimer::singleShot(10000, dialog, [dialog] {
        // The dialog has normally been closed long before these ten seconds are over.
        if (dialog->isVisible())
            dialog->reject();
    });
    f.Update();
    f.frame->aLoadFromFile->trigger();
    // Stops the test if no list was ever caught, since the last check goes through this pointer.
    ASSERT_TRUE(list) << "the completion list never showed";
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral("select 2"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(list->isVisible());
}

TEST(InsightList, Placement)
{
    // The numbers are chosen to be followed by hand with a line height of 16. A caret at x 600
    // needs 600 + 370 = 970, more than 800, so the list ends at the caret and starts at 230. At y
    // 500 it needs 646, more than 600, so it goes up by its height and the line: 500 - 146 - 16 =
    // 338.
    const QRect screen(0, 0, 800, 600);
    const QSize size(370, 146);
    struct Row {
        QPoint caret;
        QPoint at;
    } rows[] = {
        {{100, 100}, {100, 100}},         // room right and below
        {{600, 100}, {230, 100}},         // right edge: left of the caret
        {{100, 500}, {100, 500 - 146 - 16}}, // bottom edge: above the line
        {{600, 500}, {230, 338}},
        {{200, 140}, {200, 140}},
        {{300, 120}, {300, 120}},
        {{100, 599}, {100, 437}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(InsightListPosition(r.caret, 16, size, screen), r.at) << r.caret.x() << "," << r.caret.y();
    // Never off the screen's origin.
    EXPECT_EQ(InsightListPosition({100, 100}, 16, size, QRect(0, 0, 300, 200)), QPoint(0, 0));
}

TEST(InsightList, WordScanAndCodeCase)
{
    // The column counts from 1 and names the place before which the scan starts, so 10 is the end
    // of "select se". Dots and quoted blanks belong to the word, while a bracket, a comma, a plus
    // sign or an ordinary blank ends it. A column beyond the end of the line, as in "ab" with 5,
    // gives an empty word.
    const struct Row {
        QString line;
        int column;
        QString word;
    } rows[] = {
        {"select se", 10, "se"},       {"f(orders.i", 11, "orders.i"}, {"x `my table`.i", 15, "`my table`.i"},
        {"a,b", 4, "b"},               {"ab", 5, ""},                  {"a+b", 3, ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ScanCompletionWord(r.line, r.column), r.word) << r.line.toStdString();
    // A doubled backquote inside quotes stands for one. The next check is a name still being
    // typed, with its closing quote missing: the opening quote goes all the same.
    EXPECT_EQ(UnquoteTypedName(QStringLiteral("`a``b`")), QStringLiteral("a`b"));
    EXPECT_EQ(UnquoteTypedName(QStringLiteral("`ord")), QStringLiteral("ord"));

    shellfixtures::SettingsScope scope;
    const struct {
        TEditorCodeCase codeCase;
        QString result;
    } cases[] = {{eccUpper, "COUNT"}, {eccLower, "count"}, {eccFirstUpper, "Count"}};
    for (const auto &c : cases) {
        scope.settings.Preferences.Editor.QuickCode.CodeCase = c.codeCase;
        EXPECT_EQ(ApplyCodeCase(QStringLiteral("cOUNT")), c.result);
        // A quoted name keeps its spelling under each of the three settings.
        EXPECT_EQ(ApplyCodeCase(QStringLiteral("`cOUNT`")), QStringLiteral("`cOUNT`"));
    }
}

TEST(EditFrame, TemplateHooksSeeTypedBlanksAndCtrlJ)
{
    ShownFrame f;
    QStringList calls;
    // What the hook answers: true means that it has dealt with the blank itself, and the editor
    // must not insert it.
    bool takeBlank = false;
    EditFrameHooks().ExpandTemplateOnKey = [&](TEditFrame *frame, QChar typed) {
        EXPECT_EQ(frame, f.frame);
        calls << QStringLiteral("key[%1]").arg(typed);
        return takeBlank;
    };
    EditFrameHooks().InsertTemplate = [&](TEditFrame *) { calls << QStringLiteral("insert"); };
    // Three characters are typed but the hook is asked once, for the blank; letters do not reach
    // it.
    QTest::keyClicks(f.memo(), QStringLiteral("a b"));
    takeBlank = true;
    QTest::keyClicks(f.memo(), QStringLiteral(" c"));
    // The insert command depends on a hook installed after the frame was built, so its state is
    // refreshed before Ctrl+J is pressed.
    f.Update();
    f.Key(Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(calls, (QStringList{"key[ ]", "key[ ]", "insert"}));
    // The second blank was swallowed by the hook, so "c" follows "b" directly.
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral("a bc"));

    // While a template is typed out, and in a read-only frame, the hook is not asked.
    EditFrameHooks().TypewritingActive = [] { return true; };
    QTest::keyClicks(f.memo(), QStringLiteral(" "));
    // Emptied again, so that the next blank is held back from the hook by the read-only state
    // alone.
    EditFrameHooks().TypewritingActive = {};
    f.frame->SetReadOnly(true);
    QTest::keyClicks(f.memo(), QStringLiteral(" "));
    EXPECT_EQ(calls.size(), 3);
    // The one blank at the end is the one typed while the template was active: it went into the
    // text without a question. The read-only frame took none.
    EXPECT_EQ(f.frame->GetEditorText(), QStringLiteral("a bc "));
}
