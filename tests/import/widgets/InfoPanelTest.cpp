// The tip panel: its size from the text and gaps, and what it paints.
#include "import/widgets/InfoPanel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// An empty caption is expected to take the width of one blank, so the size cases add this measured
// width to the gaps. Measuring it keeps them right for whatever font the platform supplies.
int blankWidth(const QFont &Font)
{
    return QFontMetrics(Font).horizontalAdvance(QLatin1Char(' '));
}

} // namespace

// The later tests build on these defaults: their 28 is the icon and the gaps beside it, 16 + 2 * 5
// + 2, and their 12 is the vertical gap above and below, 2 * 6.
TEST(InfoPanel, Defaults)
{
    TInfoPanel panel;
    EXPECT_TRUE(panel.AutoSize());
    EXPECT_EQ(panel.GapBitmap(), 5);
    EXPECT_EQ(panel.GapText(), 2);
    EXPECT_EQ(panel.GapVertical(), 6);
    EXPECT_EQ(panel.Radius(), 10);
    EXPECT_FALSE(panel.Shadow());
    EXPECT_EQ(panel.ShadowDepth(), 3);
    EXPECT_FALSE(panel.Transparent());
    EXPECT_FALSE(panel.WordWrap());
    EXPECT_EQ(panel.BkColor(), QPalette().color(QPalette::ToolTipBase));
    EXPECT_EQ(panel.Color(), QPalette().color(QPalette::Window));
    EXPECT_EQ(panel.Icon().size(), QSize(16, 16));
    // This attribute tells Qt that the widget paints all of its pixels itself. A transparent panel
    // leaves its corners unpainted, so the attribute has to go when SetTransparent(true) is
    // called, or stale pixels could show there.
    EXPECT_TRUE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
    panel.SetTransparent(true);
    EXPECT_FALSE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
}

// Expected width is 16 + 2 * GapBitmap + GapText + the text's width; height is one line + 2 *
// GapVertical. A GapBitmap of 9 thus gives 16 + 18 + 2 and the blank.
TEST(InfoPanel, SettingsGiveTheSize)
{
    QFont font = QApplication::font();
    const QFontMetrics fm(font);
    const int blank = blankWidth(font);
    const int line = fm.height();
    const int tip = fm.horizontalAdvance(QStringLiteral("Choose a file"));

    const struct {
        const char *name;
        std::function<void(TInfoPanel &)> set;
        QSize size;
    } cases[] = {
        {"empty caption: one blank", [](TInfoPanel &) {}, QSize(16 + 10 + 2 + blank, line + 12)},
        {"caption", [](TInfoPanel &p) { p.SetCaption(QStringLiteral("Choose a file")); }, QSize(28 + tip, line + 12)},
        {"caption emptied again",
         [](TInfoPanel &p) {
             p.SetCaption(QStringLiteral("Choose a file"));
             p.SetCaption(QString());
         },
         QSize(28 + blank, line + 12)},
        {"GapBitmap counts twice", [](TInfoPanel &p) { p.SetGapBitmap(9); }, QSize(16 + 18 + 2 + blank, line + 12)},
        {"GapText", [](TInfoPanel &p) { p.SetGapText(7); }, QSize(16 + 10 + 7 + blank, line + 12)},
        {"GapVertical", [](TInfoPanel &p) { p.SetGapVertical(0); }, QSize(28 + blank, line)},
        {"negative gaps ignored",
         [](TInfoPanel &p) {
             p.SetGapText(-1);
             p.SetGapBitmap(-4);
             p.SetGapVertical(-2);
         },
         QSize(28 + blank, line + 12)},
        {"without AutoSize the size stays",
         [](TInfoPanel &p) {
             // AutoSize goes off first; otherwise the caption set after the resize would fit the
             // panel to its text again.
             p.SetAutoSize(false);
             p.resize(120, 33);
             p.SetCaption(QStringLiteral("Choose a file"));
         },
         QSize(120, 33)},
        {"AutoSize again fits",
         [](TInfoPanel &p) {
             // The caption changes and the panel is resized while AutoSize is off, so the fitted
             // size can only come from switching it back on.
             p.SetAutoSize(false);
             p.SetCaption(QStringLiteral("Choose a file"));
             p.resize(120, 33);
             p.SetAutoSize(true);
         },
         QSize(28 + tip, line + 12)},
    };
    for (const auto &c : cases) {
        TInfoPanel panel;
        // The font is set before the case runs because the expected sizes were measured with it.
        panel.setFont(font);
        c.set(panel);
        EXPECT_EQ(panel.size(), c.size) << c.name;
    }

    // The table compares sizes only, so the refused negative values are also read back through the
    // getters here.
    TInfoPanel panel;
    panel.SetGapText(-1);
    panel.SetRadius(-1);
    panel.SetShadowDepth(-5);
    EXPECT_EQ(panel.GapText(), 2);
    EXPECT_EQ(panel.Radius(), 10);
    EXPECT_EQ(panel.ShadowDepth(), 3);
}

// No setter of the panel is called after setFont, so the new size has to follow from the font
// change itself.
TEST(InfoPanel, FontChangeResizes)
{
    TInfoPanel panel;
    panel.SetCaption(QStringLiteral("Tip"));
    QFont big = panel.font();
    big.setPointSize(big.pointSize() * 2);
    panel.setFont(big);
    const QFontMetrics fm(big);
    EXPECT_EQ(panel.size(), QSize(28 + fm.horizontalAdvance(QStringLiteral("Tip")), fm.height() + 12));
}

// Alignment to the top gives the panel its parent's width, and AutoSize is left to decide only the
// height: a longer caption must not widen it.
TEST(InfoPanel, AlignedPanelKeepsItsWidth)
{
    QWidget page;
    page.resize(300, 200);
    // Qt holds back the resize events of a hidden widget until it is shown, so the page is shown
    // before the resizes below.
    page.show();
    auto *panel = new TInfoPanel(&page);
    panel->SetAlign(alTop);
    const int line = QFontMetrics(panel->font()).height();
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 300, line + 12));
    panel->SetCaption(QStringLiteral("A much longer tip than before"));
    EXPECT_EQ(panel->size(), QSize(300, line + 12));
    page.resize(250, 200);
    EXPECT_EQ(panel->size(), QSize(250, line + 12));

    // Word wrap in a narrow aligned panel makes it taller.
    panel->SetWordWrap(true);
    // Of 60 pixels the icon and gaps take 28, which leaves 32 for the text, so the caption must
    // wrap to more than two lines.
    page.resize(60, 200);
    EXPECT_EQ(panel->width(), 60);
    EXPECT_GT(panel->height(), 2 * line + 12);
}

namespace {

struct Painted {
    QImage image;
    int iconTop;
};

// The text is centred vertically, lifted by half the shadow's depth, and the icon starts 2 pixels
// above it. With a height of 40 and text 16 high, the text starts at 12 and the icon at 10, or at
// 9 with a shadow of depth 3.
Painted paint(TInfoPanel &Panel)
{
    const int top = (Panel.height() - Panel.TextRect().height()) / 2 - (Panel.Shadow() ? Panel.ShadowDepth() / 2 : 0);
    return {Panel.grab().toImage(), top - 2};
}

bool isGreyish(QColor C)
{
    return qAbs(C.red() - C.green()) < 8 && qAbs(C.green() - C.blue()) < 8;
}

} // namespace

TEST(InfoPanel, PaintsFillShadowAndIcon)
{
    const QColor white(255, 255, 255), tipFill(255, 255, 200);
    TInfoPanel panel;
    // The pixel positions below are literals for a 200 by 40 panel, so AutoSize must be off before
    // the caption is set.
    panel.SetAutoSize(false);
    panel.resize(200, 40);
    panel.SetColor(white);
    panel.SetBkColor(tipFill);
    panel.SetCaption(QStringLiteral("Tip"));

    Painted plain = paint(panel);
    EXPECT_EQ(plain.image.pixelColor(190, 20), tipFill);
    EXPECT_EQ(plain.image.pixelColor(199, 20), QColor(Qt::black)) << "the outline";
    EXPECT_EQ(plain.image.pixelColor(0, 0), white) << "outside the rounded corner";

    panel.SetShadow(true);
    Painted shadowed = paint(panel);
    // A shadow of depth 3 leaves the tip 197 by 37: its outline moves from column 199 to 196, and
    // columns 197 to 199 and rows 37 to 39 are left for the shadow.
    EXPECT_EQ(shadowed.image.pixelColor(198, 20), QColor(0x80, 0x80, 0x80)) << "the shadow right of the tip";
    EXPECT_EQ(shadowed.image.pixelColor(100, 38), QColor(0x80, 0x80, 0x80)) << "the shadow below it";
    EXPECT_EQ(shadowed.image.pixelColor(199, 1), white) << "the shadow starts ShadowDepth down";
    EXPECT_EQ(shadowed.image.pixelColor(190, 20), tipFill);
    EXPECT_EQ(shadowed.image.pixelColor(196, 20), QColor(Qt::black)) << "the tip's outline";

    // The bulb: its glass at row 5, column 6; its blue corner shows the fill.
    for (const Painted *p : {&plain, &shadowed}) {
        // The icon starts at column 5, the default GapBitmap, so its column 6 is the panel's
        // column 11.
        EXPECT_EQ(p->image.pixelColor(5 + 6, p->iconTop + 5), QColor(255, 230, 40));
        EXPECT_EQ(p->image.pixelColor(5, p->iconTop), tipFill);
    }
    // The depth of 3 is halved as an integer, which gives a lift of 1.
    EXPECT_EQ(shadowed.iconTop, plain.iconTop - 1) << "the shadow lifts the contents by half its depth";

    // Transparent leaves the corners unpainted: the parent's colour shows there.
    QWidget parent;
    QPalette red;
    red.setColor(QPalette::Window, QColor(200, 0, 0));
    parent.setPalette(red);
    parent.setAutoFillBackground(true);
    parent.resize(220, 60);
    auto *glass = new TInfoPanel(&parent);
    glass->SetAutoSize(false);
    glass->setGeometry(10, 10, 200, 40);
    glass->SetColor(white);
    glass->SetTransparent(true);
    // Grabbing the parent paints its children too, and its pixel (10, 10) is the panel's own
    // corner (0, 0), outside the rounded outline.
    EXPECT_EQ(parent.grab().toImage().pixelColor(10, 10), QColor(200, 0, 0));
    glass->SetTransparent(false);
    EXPECT_EQ(parent.grab().toImage().pixelColor(10, 10), white);
}

TEST(InfoPanel, DisabledShowsGreyBulbAndGreyText)
{
    const QColor tipFill(255, 255, 200), grey(128, 128, 128);
    TInfoPanel panel;
    panel.SetAutoSize(false);
    panel.resize(200, 40);
    panel.SetBkColor(tipFill);
    QPalette palette = panel.palette();
    // The panel is never shown as an active window, so black is set for the inactive group as well
    // as the active one.
    palette.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, grey);
    panel.setPalette(palette);
    panel.SetCaption(QStringLiteral("WWWW"));

    // The darkest text pixel: black when enabled, the grey text colour when disabled.
    auto darkest = [&](const Painted &P) {
        // Adding 2 to iconTop undoes the 2 that paint() took off and gives the text's first row.
        // Smoothed edges lie between the text and fill colours, so the darkest pixel comes closest
        // to the text colour itself.
        const QRect r = panel.TextRect().translated(0, P.iconTop + 2);
        int best = 255;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                best = qMin(best, qGray(P.image.pixel(x, y)));
        return best;
    };
    const Painted enabled = paint(panel);
    panel.setEnabled(false);
    const Painted disabled = paint(panel);

    EXPECT_LT(darkest(enabled), 40);
    EXPECT_NEAR(darkest(disabled), 128, 6);
    const QColor glass = disabled.image.pixelColor(5 + 6, disabled.iconTop + 5);
    EXPECT_EQ(glass, QColor(192, 192, 192));
    EXPECT_TRUE(isGreyish(glass));
    EXPECT_EQ(disabled.image.pixelColor(5, disabled.iconTop), tipFill) << "blue stays transparent";

    panel.setEnabled(true);
    // The enabled run's iconTop still holds, since size, caption and shadow have not changed.
    // Yellow here shows that the grey bulb does not outlast the disabled state.
    EXPECT_EQ(paint(panel).image.pixelColor(5 + 6, enabled.iconTop + 5), QColor(255, 230, 40));
}
