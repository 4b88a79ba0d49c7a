#include "kit/KitImages.h"
#include "kit/SohoLabel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A shown window for the label and its control to sit on.
class Form : public QWidget
{
public:
    Form()
    {
        resize(400, 300);
        show();
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
};

// Children made after their window is shown stay hidden until shown themselves.
template <class T>
T *shown(T *Widget)
{
    Widget->show();
    return Widget;
}

// An edit with a button along its right edge, as the typed edits have.
class SideButtonEdit : public QLineEdit, public ISideButtonControl
{
public:
    using QLineEdit::QLineEdit;
    int VisibleSideButtonWidth() const override { return buttonShown ? 16 : 0; }
    bool buttonShown = true;
};

void sendEnter(QWidget *Widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), Widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(Widget, &enter);
}

void sendLeave(QWidget *Widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Widget, &leave);
}

// The smallest rectangle holding every pixel of Color.
QRect inkOf(const QImage &Image, const QColor &Color)
{
    QRect box;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if ((Image.pixel(x, y) | 0xFF000000u) == Color.rgb())
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(LinkedLabel, PlacesItsControlOnEachSide)
{
    Form form;
    auto *label = shown(new TsohoLabel(&form));
    auto *edit = shown(new QLineEdit(&form));
    label->setGeometry(150, 100, 60, 21);
    edit->setGeometry(0, 0, 100, 25);
    EXPECT_EQ(label->Position(), wlpLeft);
    EXPECT_EQ(label->FocusOffset(), 2);

    struct Case {
        TsohoLabelPosition position;
        QRect expected;
    };
    const std::vector<Case> cases = {
        {wlpLeft, QRect(212, 100, 100, 21)},  // right of the label, its top and height
        {wlpTop, QRect(150, 123, 60, 25)},    // below it, its left and width
        {wlpRight, QRect(48, 100, 100, 21)},  // ends 2 pixels left of it, its top and height
        {wlpBottom, QRect(150, 73, 60, 25)},  // ends 2 pixels above it, its left and width
    };
    label->SetFocusControl(edit);
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.position));
        edit->setGeometry(0, 0, 100, 25);
        label->SetPosition(c.position);
        EXPECT_EQ(edit->geometry(), c.expected);
    }

    // The edge case from the left: label at 10, 60 wide, offset 2 -> control at 72.
    label->SetPosition(wlpLeft);
    label->setGeometry(10, 40, 60, 21);
    EXPECT_EQ(edit->geometry(), QRect(72, 40, 60, 21));
    label->SetFocusOffset(6);
    EXPECT_EQ(edit->x(), 76);

    // Unlinked, the control stays where it is.
    label->SetPosition(wlpUnLinked);
    label->move(30, 200);
    EXPECT_EQ(edit->geometry(), QRect(76, 40, 60, 21));
}

TEST(LinkedLabel, ControlFollowsWhenTheLabelMovesOrResizes)
{
    Form form;
    auto *label = shown(new TsohoLabel(&form));
    label->setGeometry(20, 20, 80, 21);
    auto *edit = shown(new QLineEdit(&form));
    edit->resize(120, 24);
    label->SetFocusControl(edit);
    EXPECT_EQ(edit->geometry(), QRect(102, 20, 120, 21));

    label->move(40, 90);
    EXPECT_EQ(edit->geometry(), QRect(122, 90, 120, 21));
    label->resize(100, 30);
    EXPECT_EQ(edit->geometry(), QRect(142, 90, 120, 30));

    // Above an edit with a side button the control leaves the button's width free.
    auto *typed = shown(new SideButtonEdit(&form));
    typed->resize(200, 22);
    auto *top = shown(new TsohoLabel(&form));
    top->setGeometry(10, 150, 150, 18);
    top->SetPosition(wlpTop);
    top->SetFocusControl(typed);
    EXPECT_EQ(typed->geometry(), QRect(10, 170, 134, 22));
    typed->buttonShown = false;
    top->move(10, 160);
    EXPECT_EQ(typed->geometry(), QRect(10, 180, 150, 22));

    // A control on another parent is left alone.
    auto *other = shown(new QWidget(&form));
    auto *elsewhere = shown(new QLineEdit(other));
    elsewhere->setGeometry(1, 2, 50, 20);
    label->SetFocusControl(elsewhere);
    label->move(5, 5);
    EXPECT_EQ(elsewhere->geometry(), QRect(1, 2, 50, 20));

    // A freed control is forgotten.
    label->SetFocusControl(edit);
    delete edit;
    EXPECT_EQ(label->FocusControl(), nullptr);
    label->move(6, 6);
}

TEST(LinkedLabel, AcceleratorFocusesTheLinkedControl)
{
    Form form;
    auto *first = shown(new QLineEdit(&form));
    first->move(0, 0);
    auto *label = shown(new TsohoLabel(&form));
    label->SetCaption("&Name");
    label->setGeometry(10, 40, 60, 21);
    auto *edit = shown(new QLineEdit(&form));
    label->SetFocusControl(edit);
    label->show();
    edit->show();

    first->setFocus();
    QTest::keyClick(first, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(edit->hasFocus());

    // Not while the label is disabled, nor to a disabled control, nor with accelerators off.
    const auto tryAccelerator = [&](Qt::Key Key) {
        first->setFocus();
        QTest::keyClick(first, Key, Qt::AltModifier);
        return edit->hasFocus();
    };
    label->setEnabled(false);
    EXPECT_FALSE(tryAccelerator(Qt::Key_N));
    label->setEnabled(true);
    edit->setEnabled(false);
    EXPECT_FALSE(tryAccelerator(Qt::Key_N));
    edit->setEnabled(true);
    label->SetShowAccelChar(false);
    EXPECT_FALSE(tryAccelerator(Qt::Key_N));
    label->SetShowAccelChar(true);

    // A new caption brings a new accelerator.
    label->SetCaption("&Host");
    EXPECT_FALSE(tryAccelerator(Qt::Key_N));
    EXPECT_TRUE(tryAccelerator(Qt::Key_H));
}

TEST(LinkedLabel, ClickFocusesTheControlOnlyWhenAliveAndUnhandled)
{
    Form form;
    auto *label = shown(new TsohoLabel(&form));
    label->SetCaption("Host");
    label->setGeometry(10, 10, 60, 21);
    auto *edit = shown(new QLineEdit(&form));
    auto *other = shown(new QLineEdit(&form));
    other->move(0, 200);
    label->SetFocusControl(edit);

    const auto clickGivesFocus = [&] {
        other->setFocus();
        QTest::mouseClick(label, Qt::LeftButton);
        return edit->hasFocus();
    };
    EXPECT_FALSE(clickGivesFocus());
    label->SetAlive(true);
    EXPECT_TRUE(clickGivesFocus());
    edit->hide();
    EXPECT_FALSE(clickGivesFocus());
    edit->show();

    // A click handler of its own takes the click instead.
    int clicks = 0;
    QObject::connect(label, &TsohoLabel::clicked, [&] { ++clicks; });
    EXPECT_FALSE(clickGivesFocus());
    EXPECT_EQ(clicks, 1);
}

TEST(LinkedLabel, HoverRaisesEventsAndPaintsTheActiveLook)
{
    Form form;
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, QColor(200, 200, 200));
    form.setPalette(pal);
    auto *label = shown(new TsohoLabel(&form));
    label->setGeometry(10, 10, 80, 30);
    label->SetTransparent(false);
    label->SetBevel(false);
    label->SetAlive(true);
    EXPECT_EQ(label->Color(), QColor(200, 200, 200));
    label->SetColorActive(QColor(255, 255, 0));
    // Wherever earlier tests left the mouse, it starts outside.
    sendLeave(label);

    std::vector<std::string> events;
    label->OnMouseEnter = [&](TsohoCustomLabel *) { events.push_back("enter"); };
    label->OnMouseLeave = [&](TsohoCustomLabel *) { events.push_back("leave"); };

    const auto centre = [&] { return label->grab().toImage().pixel(40, 5) | 0xFF000000u; };
    EXPECT_EQ(centre(), QColor(200, 200, 200).rgb());
    sendEnter(label);
    EXPECT_TRUE(label->Active());
    EXPECT_EQ(centre(), QColor(255, 255, 0).rgb());
    sendLeave(label);
    EXPECT_FALSE(label->Active());
    EXPECT_EQ(centre(), QColor(200, 200, 200).rgb());
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));

    // A label that does not light up keeps its look under the mouse.
    label->SetAlive(false);
    sendEnter(label);
    EXPECT_EQ(centre(), QColor(200, 200, 200).rgb());
}

TEST(LinkedLabel, ActiveColourAndFontFollowTheParentUntilSet)
{
    QWidget parent;
    auto *label = new TsohoLabel(&parent);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(10, 20, 30));
    parent.setPalette(pal);
    EXPECT_EQ(label->Color(), QColor(10, 20, 30));
    EXPECT_EQ(label->ColorActive(), QColor(10, 20, 30));

    QFont bigger = parent.font();
    bigger.setPointSize(bigger.pointSize() + 6);
    parent.setFont(bigger);
    EXPECT_EQ(label->FontActive().pointSize(), bigger.pointSize());

    QFont bold = label->font();
    bold.setBold(true);
    label->SetFontActive(bold);
    label->SetColorActive(Qt::yellow);
    EXPECT_FALSE(label->ParentFont());
    EXPECT_FALSE(label->ParentColor());

    QFont smaller = bigger;
    smaller.setPointSize(bigger.pointSize() - 3);
    parent.setFont(smaller);
    pal.setColor(QPalette::Window, QColor(90, 90, 90));
    parent.setPalette(pal);
    EXPECT_EQ(label->font().pointSize(), bigger.pointSize());
    EXPECT_TRUE(label->FontActive().bold());
    EXPECT_EQ(label->ColorActive(), QColor(Qt::yellow));
    EXPECT_EQ(label->Color(), QColor(10, 20, 30));

    // Following again takes the parent's font and colour at once.
    label->SetParentFont(true);
    label->SetParentColor(true);
    EXPECT_TRUE(label->ParentFont());
    EXPECT_EQ(label->font().pointSize(), smaller.pointSize());
    EXPECT_EQ(label->FontActive().pointSize(), smaller.pointSize());
    EXPECT_EQ(label->Color(), QColor(90, 90, 90));
}

TEST(ShadowText, ThreeDimensionalCopiesFromHeightTwo)
{
    const QColor text(0, 0, 255), light(0, 255, 0), shadow(255, 0, 0), back(255, 255, 255);
    QFont font;
    font.setPixelSize(28);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    const auto draw = [&](int Height3D, TLightPos Light) {
        QImage image(160, 60, QImage::Format_RGB32);
        image.fill(back);
        QPainter canvas(&image);
        canvas.setFont(font);
        DrawShadowText("HH", QRect(0, 0, 160, 60), canvas, false, false, false, tlTop, taLeftJustify, Height3D,
                       shadow, light, text, Light);
        return image;
    };

    const QImage flat = draw(1, lpLeftTop);
    EXPECT_FALSE(inkOf(flat, text).isNull());
    EXPECT_TRUE(inkOf(flat, light).isNull());
    EXPECT_TRUE(inkOf(flat, shadow).isNull());
    // Height 1: the text starts 3 pixels in (2 + 1) and 2 down (1 + 1).
    const QRect flatInk = inkOf(flat, text);

    struct Case {
        TLightPos light;
        QPoint towardsLight;
    };
    for (const Case &c : {Case{lpLeftTop, {-1, -1}}, Case{lpRight, {1, 0}}, Case{lpBottom, {0, 1}},
                          Case{lpRightTop, {1, -1}}}) {
        SCOPED_TRACE(int(c.light));
        const QImage raised = draw(2, c.light);
        const QRect ink = inkOf(raised, text);
        // The margins grow with the height: one more pixel on each side than at height 1.
        EXPECT_EQ(ink.topLeft(), flatInk.topLeft() + QPoint(1, 1));
        // Each copy stands 2 pixels from the text; the text covers the side facing it.
        const QRect lightInk = inkOf(raised, light);
        const QRect shadowInk = inkOf(raised, shadow);
        ASSERT_FALSE(lightInk.isNull());
        ASSERT_FALSE(shadowInk.isNull());
        EXPECT_EQ(lightInk | ink, ink.translated(2 * c.towardsLight) | ink);
        EXPECT_EQ(shadowInk | ink, ink.translated(-2 * c.towardsLight) | ink);
    }
}

TEST(ShadowText, LayoutAndMeasuring)
{
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter canvas(&image);
    QFont font;
    font.setPixelSize(14);
    canvas.setFont(font);
    const QFontMetrics metrics = canvas.fontMetrics();
    // A line's height as the painter lays text out.
    const int line = canvas.boundingRect(QRect(0, 0, 1000, 0), Qt::AlignLeft, "Xy").height();

    // Measuring: the text's size plus the margins, for one line and for wrapped lines.
    const QRect one = DrawShadowText("&Server name", QRect(5, 7, 200, 100), canvas, true, false, false, tlTop,
                                     taLeftJustify, 1, Qt::gray, Qt::white, Qt::black, lpLeftTop);
    EXPECT_EQ(one.topLeft(), QPoint(5, 7));
    EXPECT_EQ(one.height(), line + 4);
    EXPECT_NEAR(one.width(), metrics.horizontalAdvance("Server name") + 6, 1);
    const QRect wrapped = DrawShadowText("one two three four five six seven", QRect(0, 0, 80, 10), canvas, true,
                                         false, true, tlTop, taLeftJustify, 1, Qt::gray, Qt::white, Qt::black,
                                         lpLeftTop);
    EXPECT_LE(wrapped.width(), 80);
    EXPECT_GE(wrapped.height(), 3 * line);

    // Layout: the text's block at the top, in the middle or at the bottom of the rectangle.
    const auto drawnTop = [&](TTextLayout Layout) {
        image.fill(Qt::white);
        return DrawShadowText("Text", QRect(0, 0, 200, 100), canvas, false, false, false, Layout, taLeftJustify, 1,
                              Qt::gray, Qt::white, Qt::black, lpLeftTop)
            .top();
    };
    EXPECT_EQ(drawnTop(tlTop), 2);
    EXPECT_NEAR(drawnTop(tlCenter), 2 + (96 - line) / 2, 1);
    EXPECT_EQ(drawnTop(tlBottom), 98 - line);
}

TEST(LinkedLabel, BevelFrameAndAutoSize)
{
    Form form;
    auto *label = shown(new TsohoLabel(&form));
    label->setGeometry(10, 10, 70, 21);
    label->SetCaption("Port");
    // The default frame: outer ring lowered (dark top-left), inner ring raised (light top-left).
    const QImage picture = label->grab().toImage();
    EXPECT_EQ(picture.pixel(5, 0) | 0xFF000000u, BtnShadowColor().rgb());
    EXPECT_EQ(picture.pixel(5, 1) | 0xFF000000u, BtnHighlightColor().rgb());
    EXPECT_EQ(picture.pixel(5, 20) | 0xFF000000u, BtnHighlightColor().rgb());
    EXPECT_EQ(picture.pixel(5, 19) | 0xFF000000u, BtnShadowColor().rgb());

    // Auto size: text, margins and both bevel rings, and it grows with the caption.
    auto *linked = shown(new QLineEdit(&form));
    label->SetFocusControl(linked);
    label->SetWordWrap(false);
    label->SetAutoSize(true);
    const QFontMetrics metrics(label->font());
    EXPECT_NEAR(label->width(), metrics.horizontalAdvance("Port") + 2 * 3 + 4, 1);
    EXPECT_EQ(label->height(), metrics.height() + 2 * 2 + 4);
    label->SetCaption("Port number");
    EXPECT_NEAR(label->width(), metrics.horizontalAdvance("Port number") + 2 * 3 + 4, 1);
    // The linked control keeps beside the grown label.
    EXPECT_EQ(linked->x(), label->x() + label->width() + 2);
    label->SetBevel(false);
    EXPECT_NEAR(label->width(), metrics.horizontalAdvance("Port number") + 2 * 3, 1);
}

TEST(LinkedLabel, PaintEventsWrapOrReplaceThePainting)
{
    Form form;
    auto *label = shown(new TsohoLabel(&form));
    label->setGeometry(0, 0, 50, 20);
    std::vector<std::string> calls;
    label->OnAfterPaint = [&](TsohoCustomLabel *, QPainter &, const QRect &Rect) {
        EXPECT_EQ(Rect, QRect(0, 0, 50, 20));
        calls.push_back("after");
    };
    label->grab();
    EXPECT_EQ(calls, std::vector<std::string>{"after"});

    calls.clear();
    label->OnBeforePaint = [&](TsohoCustomLabel *, QPainter &Canvas, const QRect &Rect) {
        Canvas.fillRect(Rect, Qt::magenta);
        calls.push_back("before");
    };
    const QImage picture = label->grab().toImage();
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
    // The handler painted instead of the default: no frame over its colour.
    EXPECT_EQ(picture.pixel(0, 0) | 0xFF000000u, QColor(Qt::magenta).rgb());
}
