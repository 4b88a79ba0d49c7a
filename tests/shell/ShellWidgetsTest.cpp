/*
 * Exercises the shell's environment options and its code completion plumbing on real widgets. The
 * first test builds a form, applies the settings to it and reads back which font and hover state
 * each control received. The completion tests use small fakes for the editor, its frame and the
 * popup, and follow a request from posting to delivery. Settings, rules and the popup are
 * registered globally, so each test takes out what it installed before its locals die. The
 * completion tests also need windows that really become active, since focus and activation decide
 * the outcome.
 */
#include "tests/shell/ShellFixtures.h"

#include "platform/classes/Ownership.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shellfixtures;

namespace {

// Creates a T owned by parent and gives it the name and tag that rules can look at. A tag of 0
// leaves the Tag property unset.
template <class T>
T *Named(QWidget *parent, const char *name, int tag = 0)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    if (tag)
        w->setProperty("Tag", tag);
    return w;
}

} // namespace

TEST(ShellEnvironment, FontsByRuleInSlotOrder)
{
    SettingsScope scope;
    // The two fonts differ in both family and size, 11 against 13, so a control's font tells which
    // setting reached it.
    scope.settings.SetSysFontName(QStringLiteral("DejaVu Sans"));
    scope.settings.SetSysFontSize(11);
    scope.settings.GetEditorFont()->Name = QStringLiteral("No Such Font Family");
    scope.settings.GetEditorFont()->Size = 13;

    QWidget form;
    SetOwnerKind(&form, TOwnerKind::Form);
    auto *label = Named<QLabel>(&form, "laName");
    auto *memo = Named<QPlainTextEdit>(&form, "meNotes");
    // Same class as the notes memo; the tag alone moves it from the editor font to the system
    // font.
    auto *sysMemo = Named<QPlainTextEdit>(&form, "meHint", TAG_SYSTEM_FONT_MEMO);
    auto *kept = Named<QLabel>(&form, "laKept", TAG_KEEP_LOOK);
    auto *tree = Named<QTreeWidget>(&form, "tvObjects");
    auto *flatTree = Named<QTreeWidget>(&form, "tvList");
    flatTree->setRootIsDecorated(false);
    auto *pages = Named<QTabWidget>(&form, "pcPages");
    auto *edit = Named<QLineEdit>(&form, "edName");
    // A nested owner of its own kind, there to show that the fonts reach controls inside a frame
    // as well.
    auto *frame = Named<QWidget>(&form, "frInner");
    SetOwnerKind(frame, TOwnerKind::Frame);
    auto *frameLabel = Named<QLabel>(frame, "laInner");
    auto *editor = Named<QPlainTextEdit>(&form, "smSQL");

    // The SQL editor rule comes from the editor's own subsystem: it is tried before the memo rule.
    std::vector<QString> editorCalls;
    // The action captures editorCalls by reference, so the rule has to be unregistered before this
    // test returns; the returned number is the handle for that.
    const int rule = RegisterEnvironmentRule(
        TEnvironmentSlot::SQLEditor, [](QObject *o) { return o->objectName().startsWith(QLatin1String("sm")); },
        [&](QObject *o, TMyDatabase *, TAppSettings &) { editorCalls.push_back(o->objectName()); });
    ApplyEnvironmentOptions(&form, nullptr);
    UnregisterEnvironmentRule(rule);

    EXPECT_EQ(editorCalls, std::vector<QString>{"smSQL"});
    // The editor is a QPlainTextEdit too, so the memo rule would have given it this family had the
    // first matching rule not ended the search.
    EXPECT_NE(editor->font().family(), "No Such Font Family") << "no other rule reached the editor";
    for (QWidget *w : {static_cast<QWidget *>(&form), static_cast<QWidget *>(label), static_cast<QWidget *>(sysMemo),
                       static_cast<QWidget *>(tree), static_cast<QWidget *>(tree->header()),
                       static_cast<QWidget *>(pages), static_cast<QWidget *>(edit), static_cast<QWidget *>(frameLabel)}) {
        EXPECT_EQ(w->font().family(), "DejaVu Sans") << w->objectName().toStdString();
        EXPECT_EQ(w->font().pointSize(), 11) << w->objectName().toStdString();
    }
    // The editor font is named even when the machine lacks it, and asks for a fixed-pitch stand-in;
    // which face fontconfig then substitutes depends on the fonts installed, so only the request is checked.
    EXPECT_EQ(memo->font().family(), "No Such Font Family");
    EXPECT_EQ(memo->font().pointSize(), 13);
    EXPECT_TRUE(memo->font().fixedPitch());
    EXPECT_EQ(memo->font().styleHint(), QFont::TypeWriter);
    // Comparing the family would prove nothing, because a child inherits the form's font. Qt sets
    // this attribute when a widget is given a font of its own.
    EXPECT_FALSE(kept->testAttribute(Qt::WA_SetFont)) << "passed by: it only follows its form";
    // Hover tracking only where the tree draws its root lines.
    EXPECT_TRUE(tree->viewport()->testAttribute(Qt::WA_Hover));
    EXPECT_FALSE(flatTree->viewport()->testAttribute(Qt::WA_Hover));
}

// ---- code completion ------------------------------------------------------------------------

namespace {

// Adds nothing to the plain editor but the interface, which is enough for it to count as an SQL
// editor.
class FakeEditor : public QPlainTextEdit, public ISQLEditorControl
{
public:
    using QPlainTextEdit::QPlainTextEdit;
};

// Records requests instead of completing anything, so a test can see when one arrives and for
// which editor.
class FakeFrame : public QWidget, public ICodeCompletionFrame
{
public:
    explicit FakeFrame(QWidget *parent) : QWidget(parent), editor(new FakeEditor(this)) {}
    void CodeCompletionRequest(QWidget *Editor, int Kind) override { requests.emplace_back(Editor, Kind); }
    FakeEditor *editor;
    std::vector<std::pair<QWidget *, int>> requests;
};

// Holds the window by value and hands out its address, so users of PopupWindow must not delete it.
// Clearing is merely counted.
class FakePopup : public IInsightPopup
{
public:
    QWidget *PopupWindow() override { return &window; }
    void ClearItems() override { ++cleared; }
    QWidget window;
    int cleared = 0;
};

} // namespace

TEST(ShellCompletion, RequestsReachTheFocusedEditorsFrameFromTheEventLoop)
{
    QWidget window;
    auto *frame = new FakeFrame(&window);
    auto *plain = new QLineEdit(&window);
    window.show();
    // Keyboard focus takes effect in an active window, so the focus checks below depend on this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    plain->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(FocusedSQLEditor(), nullptr);
    frame->editor->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(FocusedSQLEditor(), frame->editor);

    // True means the request was queued, not that it was served.
    EXPECT_TRUE(PostCodeCompletionRequest(frame->editor, ckColumns));
    EXPECT_TRUE(frame->requests.empty()) << "delivered later, as a posted message";
    QApplication::processEvents();
    ASSERT_EQ(frame->requests.size(), 1u);
    EXPECT_EQ(frame->requests[0], std::make_pair(static_cast<QWidget *>(frame->editor), int(ckColumns)));

    // An editor freed before the request is served gets none; an editor without a frame, none.
    EXPECT_TRUE(PostCodeCompletionRequest(frame->editor, ckPlain));
    // The request is still in the queue when its editor dies, and the count staying at 1 shows it
    // was dropped.
    delete frame->editor;
    QApplication::processEvents();
    EXPECT_EQ(frame->requests.size(), 1u);
    // Its parent is the plain window, with no completion frame above it, so posting is refused at
    // once. Being declared after window, it is destroyed first and leaves the parent's child list
    // in time.
    FakeEditor loose(&window);
    EXPECT_FALSE(PostCodeCompletionRequest(&loose, ckPlain));
}

TEST(ShellCompletion, HideInsightPopupOnlyWhenItIsNotActive)
{
    EXPECT_EQ(HideInsightPopup(), nullptr) << "no completion window yet";
    FakePopup popup;
    SetInsightPopup(&popup);

    popup.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup.window));
    // The window is returned even though it was left showing, so a non-null result does not mean
    // it was hidden.
    EXPECT_EQ(HideInsightPopup(), &popup.window);
    EXPECT_TRUE(popup.window.isVisible()) << "the user works in it";
    EXPECT_EQ(popup.cleared, 0);

    // Activating another window takes activation away from the popup, which is what lets the next
    // call hide and clear it.
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    HideCodeInsight();
    EXPECT_FALSE(popup.window.isVisible());
    EXPECT_EQ(popup.cleared, 1);
    HideCodeInsight();
    EXPECT_EQ(popup.cleared, 1) << "a hidden window is left alone";
    // The popup is a local, so the global pointer must be reset before it goes.
    SetInsightPopup(nullptr);
}
