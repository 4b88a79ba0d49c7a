/*
 * Drives two button classes with synthetic mouse and key events and checks their state, their
 * signals and the pixels they draw. Host gives a button a coloured window to sit on; picture grabs
 * what shows there, and allPixels and hasPixel judge the result. Tests that need a visible or
 * active window call showAndWait before they send events or compare pictures. For dialogs,
 * execWith queues the action first and then blocks in the modal loop, so the action runs while the
 * dialog is open. Handlers mostly record into locals captured by reference, which have to outlive
 * the events that reach them.
 */
#include "kit/SoUtils.h"
#include "kit/SohoBtns.h"
#include "tests/kit/KitFixtures.h"
#include "tests/kit/ModalDriver.h"
#include "platform/classes/Application.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <set>

namespace {

using kitfixtures::GlyphStrip;
const QColor &kOlive = kitfixtures::Olive;

// A shown window with a plain background colour of its own, for the buttons to sit on.
class Host : public QWidget
{
public:
    // Magenta stands out from the colours a button draws itself, so a bare background is easy to
    // recognise. Some tests pass a dark grey instead, against which red, white and shadow pixels
    // are unmistakable.
    explicit Host(const QColor &Background = QColor(255, 0, 255))
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Background);
        setPalette(pal);
        setAutoFillBackground(true);
        // Leaves free space around the buttons: the tests move the mouse to points such as (200,
        // 150) that are inside the host but off the button, to make it leave.
        resize(300, 200);
    }
    // Activation matters for the accelerator test, since shortcuts only fire in the active window.
    // The wait for exposure ensures that the window is really on screen before a picture is taken
    // or a menu placed.
    void showAndWait()
    {
        show();
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
    }
};

// What a control shows on its parent.
QImage picture(QWidget *Control)
{
    // Grabs the parent's area under the control, not the control alone, so that transparent parts
    // show the parent's background. The control must have a parent. The fixed RGB32 format makes
    // two pictures comparable with == and !=.
    return Control->parentWidget()->grab(Control->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

// True only if the whole image has the one colour; the first other pixel ends the search. An image
// without pixels also gives true, so the control needs a size for the answer to mean anything.
bool allPixels(const QImage &Image, const QColor &Color)
{
    // RGB32 leaves the top byte of a pixel without meaning, while QColor::rgb() gives it as 0xFF.
    // Setting it before comparing leaves only red, green and blue to decide.
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if ((Image.pixel(x, y) | 0xFF000000u) != Color.rgb())
                return false;
    return true;
}

// The match is exact, so antialiased or blended shades of a colour do not count. An image without
// pixels gives false.
bool hasPixel(const QImage &Image, const QColor &Color)
{
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if ((Image.pixel(x, y) | 0xFF000000u) == Color.rgb())
                return true;
    return false;
}

// Runs Dialog modally while Action acts on it; -1 when the dialog did not end in time.
int execWith(QDialog &Dialog, const std::function<void()> &Action)
{
    // With no delay the timer fires as soon as exec() below runs its event loop, so Action meets a
    // dialog that is already modal. The waits for exposure and activation come first because key
    // events and shortcuts need an active window.
    QTimer::singleShot(0, &Dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Dialog, modaldriver::kPatienceMs));
        Dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Dialog, modaldriver::kPatienceMs));
        Action();
    });
    // Ends a dialog that Action failed to close, so a failing test reports -1 instead of hanging.
    // The dialog is the timer's context object, so the timer cannot fire after the dialog is
    // destroyed.
    QTimer::singleShot(modaldriver::kPatienceMs, &Dialog, [&] { Dialog.done(-1); });
    return Dialog.exec();
}

// Sends only the second half of a double click: the double-click press and its release, without
// the ordinary click that normally precedes them. A test therefore sees the effect of that one
// press alone.
void sendDoubleClick(QWidget *Widget, const QPoint &Pos)
{
    const QPointF local(Pos), global(Widget->mapToGlobal(Pos));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, local, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(Widget, &dbl);
    QMouseEvent up(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(Widget, &up);
}

// Closes whichever popup menu is open once it shows, counting how often it opened.
struct MenuWatch {
    // Only counts; a test that wants the menu shut again connects its own close. The lambda holds
    // this, so the watch must stay where it is and must not be copied in place of the original
    // while the menu can still open.
    explicit MenuWatch(QMenu &Menu)
    {
        QObject::connect(&Menu, &QMenu::aboutToShow, [this] { ++opened; });
    }
    int opened = 0;
};

// A toggle: a group of its own in which the button may be up.
TsohoSpeedButton *toggleButton(QWidget *Parent, int Group)
{
    auto *button = new TsohoSpeedButton(Parent);
    button->SetGroupIndex(Group);
    button->SetAllowAllUp(true);
    return button;
}

} // namespace

// ---- Speed button ----

TEST(SpeedButton, DefaultsOfANewButton)
{
    TsohoSpeedButton button;
    EXPECT_EQ(button.size(), QSize(23, 22));
    EXPECT_EQ(button.Spacing(), 4);
    EXPECT_EQ(button.Margin(), -1);
    EXPECT_EQ(button.Layout(), blGlyphLeft);
    EXPECT_EQ(button.NumGlyphs(), 1);
    EXPECT_EQ(button.ImageIndex(), -1);
    EXPECT_EQ(button.MenuPosition(), dmpBottom);
    EXPECT_EQ(button.Alignment(), taCenter);
    EXPECT_TRUE(button.Transparent());
    EXPECT_FALSE(button.Flat());
    EXPECT_FALSE(button.AllowAllUp());
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    // Values out of range do not get through: -1 is the lowest margin, so -2 reads back as -1, and
    // 9 glyphs read back as the maximum of 4.
    button.SetMargin(-2);
    EXPECT_EQ(button.Margin(), -1);
    button.SetNumGlyphs(9);
    EXPECT_EQ(button.NumGlyphs(), 4);
}

// Buttons with the same parent and the same non-zero group index share one down state. The test
// follows it through setting, clicking, refusing to release and AllowAllUp, and then checks where
// the group ends.
TEST(SpeedButton, GroupKeepsOneButtonDown)
{
    Host host;
    std::vector<TsohoSpeedButton *> buttons;
    // Sized before the handlers are connected, because they index into it by reference. The
    // buttons belong to the host, so the vector of pointers does not delete them.
    std::vector<int> clicks(3, 0);
    for (int i = 0; i < 3; ++i) {
        auto *button = new TsohoSpeedButton(&host);
        button->move(i * 30, 0);
        button->SetGroupIndex(1);
        QObject::connect(button, &TsohoSpeedButton::clicked, [&clicks, i] { ++clicks[std::size_t(i)]; });
        buttons.push_back(button);
    }
    host.showAndWait();

    // Outside a group Down cannot be set.
    TsohoSpeedButton single(&host);
    // A button with group index 0 has no lasting down state, so the call has no effect. The button
    // is a local declared after its parent, so it is destroyed first and leaves the host's list of
    // children by itself.
    single.SetDown(true);
    EXPECT_FALSE(single.Down());

    // Down set from code shows as bsExclusive, the lasting state, as opposed to bsDown, which
    // lasts only while the mouse is held. The click on the second button then raises the first
    // one.
    buttons[0]->SetDown(true);
    EXPECT_EQ(buttons[0]->State(), bsExclusive);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_FALSE(buttons[0]->Down());
    EXPECT_TRUE(buttons[1]->Down());
    EXPECT_EQ(buttons[0]->State(), bsUp);
    EXPECT_EQ(clicks[1], 1);

    // Clicking the down button again keeps it down and still clicks.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_TRUE(buttons[1]->Down());
    EXPECT_EQ(clicks[1], 2);
    // As long as AllowAllUp is false, the group's down button cannot be raised directly; only
    // pressing another one down raises it.
    buttons[1]->SetDown(false);
    EXPECT_TRUE(buttons[1]->Down());

    // Setting AllowAllUp on one button gives the whole group that value; then all may be up.
    buttons[2]->SetAllowAllUp(true);
    EXPECT_TRUE(buttons[0]->AllowAllUp());
    EXPECT_TRUE(buttons[1]->AllowAllUp());
    // The same click that kept the button down before now raises it, because the whole group may
    // be up.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    for (auto *button : buttons)
        EXPECT_FALSE(button->Down());
    EXPECT_EQ(clicks[1], 3);

    // A button of another group or another parent is not touched.
    Host otherHost;
    // Same group number but another parent, so it is a group of its own. The button below has the
    // same parent but another number. Both must stay down when a button of the first group goes
    // down.
    auto *stranger = new TsohoSpeedButton(&otherHost);
    stranger->SetGroupIndex(1);
    stranger->SetDown(true);
    auto *otherGroup = new TsohoSpeedButton(&host);
    otherGroup->SetGroupIndex(2);
    otherGroup->SetDown(true);
    buttons[0]->SetDown(true);
    EXPECT_TRUE(stranger->Down());
    EXPECT_TRUE(otherGroup->Down());
}

// The new state is in place before clicked is emitted, so a handler can read Down() to learn what
// the user has just chosen. Starting from up, three clicks read true, false, true.
TEST(SpeedButton, ToggleAlternatesAndItsClickSeesTheNewState)
{
    Host host;
    auto *bold = toggleButton(&host, 7);
    std::vector<bool> seen;
    QObject::connect(bold, &TsohoSpeedButton::clicked, [&] { seen.push_back(bold->Down()); });
    host.showAndWait();

    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

// The two edges are treated differently. At height 22 the last row is 21, yet a release at y = 22
// still clicks and y = 25 does not; at width 23 a release at x = 23 is already outside.
TEST(SpeedButton, ReleaseOutsideGivesNoClickAndTheBottomRowIsInside)
{
    Host host;
    auto *button = toggleButton(&host, 1);
    button->move(10, 10);
    int clicks = 0;
    QObject::connect(button, &TsohoSpeedButton::clicked, [&] { ++clicks; });
    host.showAndWait();

    // While the mouse is held the state is bsDown. Releasing outside restores what was there
    // before the press: no click, no toggle, back to bsUp.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button->State(), bsDown);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, button->height() + 3));
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(button->State(), bsUp);

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, button->height()));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->Down());

    // A down button released outside stays down and shows so.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(button->width(), 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->Down());
    EXPECT_EQ(button->State(), bsExclusive);
}

// The handlers print the state they find: 0 at mouseDown is the state from before the press, and 0
// at mouseUp shows that the toggle has not happened yet. The toggle and clicked follow after
// mouseUp.
TEST(SpeedButton, MouseEventsComeBeforeTheButtonsOwnHandling)
{
    Host host;
    auto *button = toggleButton(&host, 1);
    std::vector<QString> events;
    QObject::connect(button, &TsohoSpeedButton::mouseDown,
                     [&](Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
                         events.push_back(QString("down %1,%2 %3").arg(X).arg(Y).arg(button->State()));
                     });
    QObject::connect(button, &TsohoSpeedButton::mouseUp,
                     [&](Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
                         events.push_back(QString("up %1").arg(button->Down()));
                     });
    QObject::connect(button, &TsohoSpeedButton::clicked, [&] { events.push_back("click"); });
    host.showAndWait();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_EQ(events, (std::vector<QString>{"down 3,4 0", "up 0", "click"}));
}

// The first double click meets a raised button: it toggles it down and clicks, but doubleClicked
// stays silent. The second meets a button that is already down, so it is reported, and it still
// clicks and raises the button.
TEST(SpeedButton, DoubleClickIsASecondPressAndReportedWhenDown)
{
    Host host;
    auto *button = toggleButton(&host, 1);
    int clicks = 0, doubles = 0;
    QObject::connect(button, &TsohoSpeedButton::clicked, [&] { ++clicks; });
    QObject::connect(button, &TsohoSpeedButton::doubleClicked, [&] { ++doubles; });
    host.showAndWait();

    sendDoubleClick(button, QPoint(5, 5));
    EXPECT_EQ(doubles, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->Down());
    sendDoubleClick(button, QPoint(5, 5));
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(button->Down());
}

TEST(SpeedButton, AcceleratorTogglesAGroupedButtonAndClicks)
{
    Host host;
    auto *button = toggleButton(&host, 4);
    button->SetCaption("&Bold");
    int clicks = 0;
    QObject::connect(button, &TsohoSpeedButton::clicked, [&] { ++clicks; });
    host.showAndWait();
    // Without an active window the Alt+B below would not reach the button's shortcut, so the test
    // stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    QTest::keyClick(&host, Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->Down());
    // A disabled button gives up its accelerator as well, so the count stays at 1.
    button->setEnabled(false);
    QTest::keyClick(&host, Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
}

TEST(SpeedButton, StatesDrawDistinctPictures)
{
    Host host(QColor(40, 40, 40));
    auto *button = new TsohoSpeedButton(&host);
    button->resize(30, 30);
    // The glyphs in a strip stand for up, disabled, down and exclusive, in that order. A different
    // plain colour in each shows which one was drawn.
    button->SetGlyph(GlyphStrip(4, 16, {Qt::red, Qt::green, Qt::blue, Qt::yellow}));
    ASSERT_EQ(button->NumGlyphs(), 4);
    host.showAndWait();

    const QImage up = picture(button);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    const QImage down = picture(button);
    // Released far outside the 30 by 30 button, so the press ends without a click and the next
    // pictures start from the raised state.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(100, 100));
    // The group index has to come first, because Down is refused outside a group.
    button->SetGroupIndex(1);
    button->SetDown(true);
    const QImage exclusive = picture(button);
    button->setEnabled(false);
    const QImage disabled = picture(button);

    // Checks that each state draws its own glyph, then compares each pair once, so that no two
    // states look the same.
    const std::vector<std::pair<QImage, QColor>> states{
        {up, Qt::red}, {disabled, Qt::green}, {down, Qt::blue}, {exclusive, Qt::yellow}};
    for (std::size_t i = 0; i < states.size(); ++i) {
        EXPECT_TRUE(hasPixel(states[i].first, states[i].second)) << i;
        for (std::size_t j = i + 1; j < states.size(); ++j)
            EXPECT_NE(states[i].first, states[j].first) << i << " " << j;
    }
}

TEST(SpeedButton, DisabledButtonShowsTheEmbossedGlyphAndIgnoresTheMouse)
{
    Host host(QColor(40, 40, 40));
    auto *button = new TsohoSpeedButton(&host);
    button->resize(30, 30);
    button->SetGlyph(GlyphStrip(1, 16, {Qt::red}));
    int clicks = 0;
    QObject::connect(button, &TsohoSpeedButton::clicked, [&] { ++clicks; });
    button->setEnabled(false);
    host.showAndWait();

    // With a single glyph there is no picture for the disabled state, so the button derives one:
    // the shape in highlight white and shadow colour, with none of the glyph's red left.
    const QImage shown = picture(button);
    EXPECT_FALSE(hasPixel(shown, Qt::red));
    EXPECT_TRUE(hasPixel(shown, Qt::white));
    EXPECT_TRUE(hasPixel(shown, BtnShadowColor()));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->State(), bsDisabled);
}

// The button has neither caption nor glyph, so whatever differs from the magenta background is
// frame or face. The frame appears under the mouse, goes when the mouse leaves, and stays without
// the mouse while the button is down.
TEST(SpeedButton, FlatButtonShowsNoFrameUntilTheMouseEntersUnlessDown)
{
    const QColor background(255, 0, 255);
    Host host(background);
    auto *button = new TsohoSpeedButton(&host);
    button->move(20, 20);
    button->SetFlat(true);
    host.showAndWait();

    EXPECT_TRUE(allPixels(picture(button), background));
    QTest::mouseMove(button, QPoint(5, 5));
    EXPECT_TRUE(button->MouseInControl());
    EXPECT_FALSE(allPixels(picture(button), background));
    QTest::mouseMove(&host, QPoint(200, 150));
    EXPECT_FALSE(button->MouseInControl());
    EXPECT_TRUE(allPixels(picture(button), background));

    button->SetGroupIndex(1);
    button->SetDown(true);
    EXPECT_FALSE(allPixels(picture(button), background));

    // Not transparent: the face is filled.
    button->SetDown(false);
    // As in the group test, a down button cannot be raised until AllowAllUp is set, so the release
    // is repeated after this call.
    button->SetAllowAllUp(true);
    button->SetDown(false);
    button->SetTransparent(false);
    // The mouse is away and the button is up, so no frame is drawn and the whole area is the
    // palette's button colour.
    EXPECT_TRUE(allPixels(picture(button), button->palette().color(QPalette::Button)));
}

TEST(SpeedButton, ImageListContentAndDropDownMenu)
{
    Host host(QColor(40, 40, 40));
    TCustomImageList images(16, 16);
    // The strip becomes two 16 by 16 images, red at index 0 and blue at index 1; olive is the mask
    // colour, which is left transparent.
    images.AddMasked(GlyphStrip(2, 16, {Qt::red, Qt::blue}), kOlive);
    auto *button = new TsohoSpeedButton(&host);
    button->resize(30, 30);
    button->SetImages(&images);
    button->SetImageIndex(0);
    host.showAndWait();
    EXPECT_TRUE(hasPixel(picture(button), Qt::red));
    // Disabled with two glyphs: image 1, greyed.
    button->SetNumGlyphs(2);
    // With more than one glyph, a disabled button takes the image after its ImageIndex, here 0 +
    // 1. It is still drawn greyed, so shadow pixels appear.
    button->setEnabled(false);
    EXPECT_FALSE(hasPixel(picture(button), Qt::red));
    EXPECT_TRUE(hasPixel(picture(button), BtnShadowColor()));
    button->setEnabled(true);

    QMenu menu;
    menu.addAction("Item");
    MenuWatch watch(menu);
    // aboutToShow comes before the menu is visible, so the close is queued to run once it is open.
    // Otherwise the menu would stay open and could hold up the test.
    QObject::connect(&menu, &QMenu::aboutToShow, [&] { QTimer::singleShot(0, &menu, &QMenu::close); });
    button->SetDropDownMenu(&menu);
    int clicks = 0;
    QObject::connect(button, &TsohoSpeedButton::clicked, [&] { ++clicks; });
    // With a drop-down menu the press opens the menu instead of clicking: clicked stays silent,
    // the menu records the button as its popup component, and the button is up again afterwards.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(watch.opened, 1);
    EXPECT_EQ(PopupComponent(&menu), button);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->State(), bsUp);

    // The menu's removal clears the reference.
    auto *gone = new QMenu;
    button->SetDropDownMenu(gone);
    delete gone;
    EXPECT_EQ(button->DropDownMenu(), nullptr);
}

// The points are relative to a button of 75 by 24. Below it, y is 24 and x is -1, 76 (one past the
// width) or 37 (75 / 2, rounded down). To the right, paLeft gives (75, -1) and paRight (-1, -1),
// while paCenter gives the same point as below.
TEST(DropDownMenus, PopupPointFollowsPositionAndAlignment)
{
    struct Case {
        TsohoDropDownMenuPos position;
        TPopupAlignment alignment;
        QPoint point;
    };
    const Case cases[] = {
        {dmpBottom, paLeft, {-1, 24}}, {dmpBottom, paRight, {76, 24}}, {dmpBottom, paCenter, {37, 24}},
        {dmpRight, paLeft, {75, -1}},  {dmpRight, paRight, {-1, -1}},  {dmpRight, paCenter, {37, 24}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DropDownPopupPoint(75, 24, c.position, c.alignment), c.point)
            << int(c.position) << " " << int(c.alignment);
    QMenu menu;
    EXPECT_EQ(PopupMenuAlignment(&menu), paLeft);
    EXPECT_TRUE(PopupMenuAutoPopup(&menu));
    SetPopupMenuAlignment(&menu, paCenter);
    EXPECT_EQ(PopupMenuAlignment(&menu), paCenter);
}

// ---- Bit button ----

TEST(BitBtn, DefaultsOfANewButton)
{
    TsohoBitBtn button;
    EXPECT_EQ(button.size(), QSize(75, 24));
    EXPECT_EQ(button.Kind(), bkCustom);
    EXPECT_EQ(button.Style(), bsNew);
    EXPECT_EQ(button.BtnType(), btRectangle);
    EXPECT_EQ(button.Layout(), blGlyphLeft);
    EXPECT_EQ(button.Spacing(), 4);
    EXPECT_EQ(button.Margin(), -1);
    EXPECT_EQ(button.NumGlyphs(), 1);
    EXPECT_EQ(button.ImageIndex(), -1);
    EXPECT_EQ(button.MenuPosition(), dmpBottom);
    EXPECT_TRUE(button.MarkDropDown());
    EXPECT_TRUE(button.DrawFocus());
    EXPECT_TRUE(button.ParentColor());
    EXPECT_FALSE(button.Flat());
    EXPECT_FALSE(button.Down());
    EXPECT_EQ(button.ModalResult(), mrNone);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

// Default goes with OK and Yes, Cancel with Cancel and No. Help and Close have no modal result
// because they act by themselves, as their own tests show. The glyph of each kind listed is a
// strip of two.
TEST(BitBtn, KindsGiveCaptionResultRolesAndGlyph)
{
    struct Case {
        TBitBtnKind kind;
        QString caption;
        int result;
        bool isDefault;
        bool isCancel;
    };
    const Case cases[] = {
        {bkOK, "OK", mrOk, true, false},          {bkCancel, "Cancel", mrCancel, false, true},
        {bkHelp, "&Help", mrNone, false, false},  {bkYes, "&Yes", mrYes, true, false},
        {bkNo, "&No", mrNo, false, true},         {bkClose, "&Close", mrNone, false, false},
        {bkAbort, "A&bort", mrAbort, false, false}, {bkRetry, "&Repeat", mrRetry, false, false},
        {bkIgnore, "&Ignore", mrIgnore, false, false}, {bkAll, "&All", mrAll, false, false},
    };
    for (const Case &c : cases) {
        TsohoBitBtn button;
        button.SetKind(c.kind);
        EXPECT_EQ(button.Kind(), c.kind) << c.caption.toStdString();
        EXPECT_EQ(button.Caption(), c.caption);
        EXPECT_EQ(button.ModalResult(), c.result) << c.caption.toStdString();
        EXPECT_EQ(button.Default(), c.isDefault) << c.caption.toStdString();
        EXPECT_EQ(button.Cancel(), c.isCancel) << c.caption.toStdString();
        EXPECT_EQ(button.NumGlyphs(), 2);
        EXPECT_EQ(button.Glyph()->Image(), KindGlyph(c.kind)->Image());
    }
}

// Kind holds only as long as the properties it set still fit. Each case breaks one of them: the
// default role, the cancel role, the modal result or the glyph.
TEST(BitBtn, KindReadsAsCustomOnceItsRulesNoLongerHold)
{
    const std::vector<std::pair<TBitBtnKind, std::function<void(TsohoBitBtn &)>>> cases{
        {bkOK, [](TsohoBitBtn &b) { b.SetDefault(false); }},
        {bkYes, [](TsohoBitBtn &b) { b.SetDefault(false); }},
        {bkCancel, [](TsohoBitBtn &b) { b.SetCancel(false); }},
        {bkNo, [](TsohoBitBtn &b) { b.SetCancel(false); }},
        {bkAbort, [](TsohoBitBtn &b) { b.SetModalResult(mrOk); }},
        {bkHelp, [](TsohoBitBtn &b) { b.SetGlyph(GlyphStrip(1, 16, {Qt::red})); }},
    };
    for (const auto &[kind, change] : cases) {
        TsohoBitBtn button;
        button.SetKind(kind);
        change(button);
        EXPECT_EQ(button.Kind(), bkCustom) << int(kind);
        // The caption stays what the kind gave it.
        EXPECT_FALSE(button.Caption().isEmpty());
    }
    // What does not touch the rules keeps the kind.
    TsohoBitBtn ok;
    // For OK, neither the caption nor an added cancel role is part of the rules, so both can
    // change without turning the kind into bkCustom.
    ok.SetKind(bkOK);
    ok.SetCaption("Fine");
    ok.SetCancel(true);
    EXPECT_EQ(ok.Kind(), bkOK);

    // While a form loads, a caption it already set is kept.
    TsohoBitBtn loading;
    // In the loading state SetKind still sets the modal result but leaves a caption that is
    // already there, so the kind's standard text does not overwrite the form's own.
    SetComponentStateValue(&loading, csLoading);
    loading.SetCaption("&Go");
    loading.SetKind(bkOK);
    EXPECT_EQ(loading.Caption(), "&Go");
    EXPECT_EQ(loading.ModalResult(), mrOk);
}

// Runs the same dialog several times, ending it by mouse, by Escape and by Enter. The return value
// of exec() tells which button, or the dialog itself, ended it.
TEST(BitBtn, ClickHandsTheModalResultToTheDialog)
{
    QDialog dialog;
    dialog.resize(250, 80);
    auto *edit = new QLineEdit(&dialog);
    auto *ok = new TsohoBitBtn(&dialog);
    ok->SetKind(bkOK);
    ok->move(10, 40);
    auto *cancel = new TsohoBitBtn(&dialog);
    cancel->SetKind(bkCancel);
    cancel->move(100, 40);

    int seenInHandler = -1;
    QObject::connect(ok, &QPushButton::clicked, [&] { seenInHandler = FormModalResult(&dialog); });
    EXPECT_EQ(execWith(dialog, [&] { QTest::mouseClick(ok, Qt::LeftButton); }), mrOk);
    // The form's result is set before the click handlers run.
    EXPECT_EQ(seenInHandler, mrOk);

    EXPECT_EQ(execWith(dialog, [&] { QTest::mouseClick(cancel, Qt::LeftButton); }), mrCancel);
    // Escape clicks the cancel button, Enter the default one.
    EXPECT_EQ(execWith(dialog, [&] { QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape); }), mrCancel);
    EXPECT_EQ(execWith(dialog,
                       [&] {
                           // The focus is put on the edit field so that Enter has to travel
                           // through the dialog to the default button rather than press a focused
                           // one.
                           edit->setFocus();
                           QTest::keyClick(edit, Qt::Key_Return);
                       }),
              mrOk);
    // A disabled cancel button does not take Escape; the dialog's own rejection does.
    cancel->setEnabled(false);
    // Rejected instead of mrCancel shows that the button took no part and that QDialog's own
    // handling of Escape closed the dialog.
    EXPECT_EQ(execWith(dialog, [&] { QTest::keyClick(edit, Qt::Key_Escape); }), QDialog::Rejected);
    cancel->setEnabled(true);

    // A handler that clears the result keeps the dialog open.
    bool refuse = true;
    // The form's result is already mrOk when this handler runs. Setting it back to mrNone is how a
    // handler vetoes the close; once refuse is false, the next click goes through.
    QObject::connect(ok, &QPushButton::clicked, [&] {
        if (refuse)
            SetFormModalResult(&dialog, mrNone);
    });
    bool stillOpen = false;
    EXPECT_EQ(execWith(dialog,
                       [&] {
                           QTest::mouseClick(ok, Qt::LeftButton);
                           // Gives a close that is wrongly under way time to take effect before
                           // visibility is read.
                           QTest::qWait(30);
                           stillOpen = dialog.isVisible();
                           refuse = false;
                           QTest::mouseClick(ok, Qt::LeftButton);
                       }),
              mrOk);
    EXPECT_TRUE(stillOpen);
}

// Closing the form replaces the click: neither the clicked signal nor the click sound comes
// through. The test also covers a modal dialog and a button that has no form.
TEST(BitBtn, CloseKindClosesTheFormWithoutSoundOrClick)
{
    Host form;
    auto *sound = new TsohoSound(&form);
    int sounds = 0;
    // Counts the sounds through the hook, so a sound started by the close would be noticed.
    sound->OnSound = [&](TsohoSound *) { ++sounds; };
    auto *close = new TsohoBitBtn(&form);
    close->SetKind(bkClose);
    close->SetClickSound(GetAppFolder() + "does-not-matter.wav");
    int clicks = 0;
    QObject::connect(close, &QPushButton::clicked, [&] { ++clicks; });
    form.showAndWait();

    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(sounds, 0);
    // The signals work again for the next click.
    close->SetKind(bkCustom);
    // The form is already hidden, but click() needs no visible button. The count shows that
    // signals are no longer held back after the close.
    close->click();
    EXPECT_EQ(clicks, 1);

    // In a dialog shown modally it ends the dialog with Cancel.
    QDialog dialog;
    auto *inDialog = new TsohoBitBtn(&dialog);
    inDialog->SetKind(bkClose);
    EXPECT_EQ(execWith(dialog, [&] { inDialog->click(); }), mrCancel);

    // Without a form it is a plain button.
    TsohoBitBtn alone;
    alone.SetKind(bkClose);
    int aloneClicks = 0;
    QObject::connect(&alone, &QPushButton::clicked, [&] { ++aloneClicks; });
    alone.click();
    EXPECT_EQ(aloneClicks, 1);
}

// The button searches upwards through its parents and takes the first help context it finds. With
// 670 on the form alone it opens 670; once the panel between them has 20, that one wins. Opening
// help replaces the click, so clicks stays at 1.
TEST(BitBtn, HelpKindOpensTheNearestHelpContext)
{
    std::vector<int> topics;
    SetApplicationHelpHandler([&](int Command, int Data) {
        EXPECT_EQ(Command, HELP_CONTEXT);
        topics.push_back(Data);
        return true;
    });
    Host form;
    auto *panel = new QWidget(&form);
    auto *help = new TsohoBitBtn(panel);
    help->SetKind(bkHelp);
    int clicks = 0;
    QObject::connect(help, &QPushButton::clicked, [&] { ++clicks; });

    // No help context up the parents: a plain button.
    help->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(topics.empty());

    SetHelpContext(&form, 670);
    help->click();
    SetHelpContext(panel, 20);
    help->click();
    EXPECT_EQ(topics, (std::vector<int>{670, 20}));
    EXPECT_EQ(clicks, 1);
    // The handler is application-wide and holds a reference to the local topics, so it has to be
    // removed before the test returns.
    SetApplicationHelpHandler(nullptr);
}

TEST(BitBtn, ParentColorGivesFaceAndSurroundTheParentsColour)
{
    Host form(QColor(10, 100, 200));
    auto *button = new TsohoBitBtn(&form);
    EXPECT_EQ(button->Color(), QColor(10, 100, 200));
    EXPECT_EQ(button->BackColor(), QColor(10, 100, 200));

    // The parent's colour changes later: the button follows.
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, QColor(1, 2, 3));
    form.setPalette(pal);
    EXPECT_EQ(button->Color(), QColor(1, 2, 3));
    EXPECT_EQ(button->BackColor(), QColor(1, 2, 3));

    // Setting Color keeps ParentColor, setting BackColor turns it off.
    button->SetColor(Qt::green);
    EXPECT_TRUE(button->ParentColor());
    // An explicit surround cuts the link to the parent, so the next palette change leaves
    // BackColor red.
    button->SetBackColor(Qt::red);
    EXPECT_FALSE(button->ParentColor());
    pal.setColor(QPalette::Window, QColor(4, 5, 6));
    form.setPalette(pal);
    EXPECT_EQ(button->BackColor(), QColor(Qt::red));

    // Moved onto a panel of another colour.
    Host panel(QColor(50, 60, 70));
    auto *moved = new TsohoBitBtn(&form);
    // Reparenting makes the button read the new parent's colour, and it also passes ownership to
    // the panel.
    moved->setParent(&panel);
    EXPECT_EQ(moved->Color(), QColor(50, 60, 70));
    EXPECT_EQ(moved->BackColor(), QColor(50, 60, 70));
}

// Unlike a transparent speed button, the idle flat button fills its area with its own BackColor.
// The surround is therefore blue, not the host's magenta, to tell the two apart.
TEST(BitBtn, FlatButtonShowsOnlyItsSurroundUntilTheMouseEnters)
{
    Host host;
    auto *button = new TsohoBitBtn(&host);
    button->move(20, 20);
    button->SetFlat(true);
    button->SetBackColor(QColor(0, 0, 200));
    // Keeps the button from taking the focus when the window is activated; a focus mark would
    // upset the comparison with a single colour.
    button->setFocusPolicy(Qt::NoFocus);
    host.showAndWait();

    EXPECT_TRUE(allPixels(picture(button), QColor(0, 0, 200)));
    QTest::mouseMove(button, QPoint(10, 10));
    EXPECT_TRUE(button->MouseInControl());
    EXPECT_FALSE(allPixels(picture(button), QColor(0, 0, 200)));
    QTest::mouseMove(&host, QPoint(250, 150));
    EXPECT_FALSE(button->MouseInControl());
    EXPECT_TRUE(allPixels(picture(button), QColor(0, 0, 200)));
}

TEST(BitBtn, StatesDrawDistinctPictures)
{
    Host host;
    auto *button = new TsohoBitBtn(&host);
    // The strip runs up, disabled, down, the same order as for the speed button but without a
    // fourth glyph.
    button->SetGlyph(GlyphStrip(3, 16, {Qt::red, Qt::green, Qt::blue}));
    button->setFocusPolicy(Qt::NoFocus);
    host.showAndWait();

    const QImage up = picture(button);
    // Sets the pressed look directly, without mouse events, so no click is involved.
    button->setDown(true);
    const QImage down = picture(button);
    button->setDown(false);
    button->setEnabled(false);
    const QImage disabled = picture(button);
    EXPECT_TRUE(hasPixel(up, Qt::red));
    EXPECT_TRUE(hasPixel(disabled, Qt::green));
    EXPECT_TRUE(hasPixel(down, Qt::blue));
    EXPECT_NE(up, down);
    EXPECT_NE(up, disabled);
    EXPECT_NE(down, disabled);
}

TEST(BitBtn, PaintEventsReplaceOrFollowTheContent)
{
    Host host;
    auto *button = new TsohoBitBtn(&host);
    button->SetGlyph(GlyphStrip(1, 16, {Qt::red}));
    button->setFocusPolicy(Qt::NoFocus);
    host.showAndWait();

    int afterPaints = 0;
    QRect afterRect;
    // Paints a small cyan mark in the corner, over the finished content. That red and cyan both
    // show proves that the handler adds to the drawing instead of replacing it. The rectangle
    // passed in is the whole button.
    button->OnAfterPaint = [&](TsohoCustomButton *Sender, QPainter &Canvas, const QRect &Rect, bool IsDown,
                               bool) {
        EXPECT_EQ(Sender, button);
        EXPECT_FALSE(IsDown);
        Canvas.fillRect(QRect(Rect.topLeft(), QSize(3, 3)), Qt::cyan);
        afterRect = Rect;
        ++afterPaints;
    };
    QImage shown = picture(button);
    EXPECT_GT(afterPaints, 0);
    EXPECT_TRUE(hasPixel(shown, Qt::red));
    EXPECT_TRUE(hasPixel(shown, Qt::cyan));
    EXPECT_EQ(afterRect, button->rect());

    // OnPaint replaces glyph, caption and OnAfterPaint; the face stays.
    afterPaints = 0;
    int paints = 0;
    button->OnPaint = [&](TsohoCustomButton *, QPainter &, const QRect &, bool, bool) { ++paints; };
    shown = picture(button);
    EXPECT_GT(paints, 0);
    EXPECT_EQ(afterPaints, 0);
    EXPECT_FALSE(hasPixel(shown, Qt::red));
    EXPECT_TRUE(hasPixel(shown, button->Color()));
}

// The ellipse has its centre at (40, 20) and half axes of 40 and 20. For (3, 3) the sum (37/40)² +
// (17/20)² is about 1.58, over 1 and so outside, as is (78, 38) with about 1.71. (2, 20) gives
// about 0.90 and is inside, although it is close to the edge.
TEST(BitBtn, EllipticalButtonTakesPressesInsideItsEllipseOnly)
{
    Host host;
    auto *button = new TsohoBitBtn(&host);
    button->move(10, 10);
    button->resize(80, 40);
    button->SetBtnType(btEllipse);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    host.showAndWait();

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(78, 38));
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(40, 20));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(2, 20));
    EXPECT_EQ(clicks, 2);
    // The corners show the surround.
    EXPECT_EQ(picture(button).pixel(0, 0) | 0xFF000000u, button->BackColor().rgb());
}

// A press on the face of a button whose menu is open must close the menu and not open it again.
// That needs care because the same press can arrive twice, once at the menu and once at the window
// below.
TEST(BitBtn, DropDownMenuOpensOnPressAndAClickOnTheFaceClosesIt)
{
    Host host;
    auto *button = new TsohoBitBtn(&host);
    button->move(10, 10);
    button->SetCaption("Copy");
    QMenu menu;
    menu.addAction("One");
    menu.addAction("Two");
    MenuWatch watch(menu);
    button->SetDropDownMenu(&menu);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    host.showAndWait();

    bool downWhileOpen = false;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        // The delay lets the menu become visible first; only then does it have a window of its own
        // to receive the press. The button must look pressed at that moment.
        QTimer::singleShot(50, [&] {
            downWhileOpen = button->Down();
            // Click the button's face while the menu is open, the way the window system does:
            // the press reaches the open menu first and closes it; platforms that hand the
            // press on to the window below post it again there.
            const QPoint global = button->mapToGlobal(QPoint(20, 10));
            QWindow *window = host.windowHandle();
            // Posted, not sent, so it waits in the queue while the menu handles its own press
            // below. The button then gets the repeated press when its menu has already closed.
            QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress,
                                                                window->mapFromGlobal(global), global,
                                                                Qt::LeftButton, Qt::LeftButton,
                                                                Qt::NoModifier));
            QWindow *popup = menu.windowHandle();
            QMouseEvent press(QEvent::MouseButtonPress, popup->mapFromGlobal(global), global,
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(popup, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, window->mapFromGlobal(global), global,
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(window, &release);
        });
    });
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 10));
    // Long enough for the 50 ms timer and the posted press to be handled, so a second opening
    // would show up in the count.
    QTest::qWait(100);
    EXPECT_TRUE(downWhileOpen);
    EXPECT_EQ(watch.opened, 1);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(PopupComponent(&menu), button);
}
