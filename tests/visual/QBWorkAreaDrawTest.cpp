// The query builder's work area as the user sees it: box metrics and anchors at the 11-pixel font,
// hit codes, painting order and looks (grabbed offscreen), links' bend points and regions, the
// delete question and the link properties dialog with what it writes into the model.
#include "tests/support/TestSupport.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/Graphics.h"
#include "tests/kit/ModalDriver.h"
#include "tests/visual/QBModelTools.h"
#include "visual/querybuilder/QBLinkPropF.h"
#include "visual/querybuilder/QBModel.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <cstdlib>

namespace {

using tidewell::test::Columns;

// Keeps a picture for a person to look at; nothing is compared with it. A second copy goes to the
// shots directory when that variable is set.
void SaveShot(const QImage &Image, const QString &Name)
{
    Image.save(qEnvironmentVariable("TIDEWELL_TEST_SCRATCH") + QLatin1Char('/') + Name);
    if (!qEnvironmentVariableIsEmpty("TIDEWELL_SHOTS_DIR"))
        Image.save(qEnvironmentVariable("TIDEWELL_SHOTS_DIR") + QLatin1Char('/') + Name);
}

// The boxes' metrics follow the application font when the work area is made: 11 pixels here.
class FontScope
{
public:
    // The previous font is kept and put back by the destructor, so tests that run later in the
    // same process do not inherit the 11 pixels.
    FontScope() : m_saved(QApplication::font())
    {
        QFont f = m_saved;
        f.setPixelSize(11);
        QApplication::setFont(f);
    }
    ~FontScope() { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

// A builder on screen, with helpers to add boxes and draw them. It is a template so that the same
// setup serves the MySQL builder and the generic one, which differ in whether a full outer join is
// offered.
template <class Builder>
class DrawFixture : public ::testing::Test
{
protected:
    DrawFixture()
    {
        // Stands in for a database: "wide" has ten columns and any other table has id, x and y.
        // The handler is set before Loaded(), so it is in place from the start.
        b.OnGetTableFields = [](const QString &Table, std::optional<TQBColumns> &DataSet,
                                std::optional<TQBColumns> &) {
            if (Table == QLatin1String("wide"))
                DataSet = Columns({"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"});
            else
                DataSet = Columns({"id", "x", "y"});
        };
        b.Loaded();
        b.resize(1000, 700);
        b.show();
        // Lets pending layout and show events run, so that the viewport has its final size before
        // a test measures it.
        QApplication::processEvents();
    }
    // EditedLink is shared by all tests and may point to a link of this builder. The body runs
    // before b is destroyed, so the pointer is cleared while the link's owner still exists.
    ~DrawFixture() override { EditedLink = nullptr; }

    TQBWorkArea *area() const { return b.WorkArea(); }
    // The columns are handed over directly, so the caller decides which lines the box gets,
    // whatever the handler above would answer.
    TQBTable *add(const QString &Table, const QStringList &Names = {"id", "x", "y"})
    {
        const TQBColumns columns = Columns(Names);
        return area()->AddTable(Table, QString(), &columns);
    }
    // The work area as the paint event draws it.
    QImage shot() const
    {
        // RGB32 lets pixels be compared with qRgb() values, and the magenta ground makes places
        // that were not painted stand out.
        QImage image(area()->viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        area()->PaintTo(p, QRegion(image.rect()));
        return image;
    }
    static bool isBlack(const QImage &I, int X, int Y) { return I.pixel(X, Y) == qRgb(0, 0, 0); }

    // The order of these two members matters: the font must be set before the builder makes its
    // work area, and it is restored only after the builder is gone.
    FontScope font;
    Builder b;
};

using QBDraw = DrawFixture<TMySQLQueryBuilder>;
using QBDrawGeneric = DrawFixture<TCustomQueryBuilder>;

// The dialog as FormShow prepares it for Link.
TfmLinkProp *ShowDialogFor(TQBLink *Link)
{
    // The link has to be set before FormShow(), which raises "Invalid link" without one. The
    // dialog is filled in but not run modally, so a test can change its controls and call
    // buOKClick() itself.
    EditedLink = Link;
    TfmLinkProp *d = Link->WorkArea()->LinkPropDialog();
    d->Create();
    d->FormShow();
    return d;
}

// The message of the error Call raises; empty when it raises none.
QString ErrorOf(const std::function<void()> &Call)
{
    // Only the application's Exception is turned into text; any other type passes on and fails the
    // test.
    try {
        Call();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

QStringList MenuTexts(QMenu &Menu)
{
    // Separators are listed as "-", so their position is compared along with the texts.
    QStringList texts;
    for (const QAction *a : Menu.actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

TEST_F(QBDraw, BoxMetricsAnchorsAndLeastSize)
{
    TQBTable *wide = add("wide", {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"});
    ASSERT_EQ(wide->CaptionHeight(), 20);
    ASSERT_EQ(wide->RowHeight(), 16);
    EXPECT_EQ(wide->VisibleRows(), 6);
    // The caption takes 20 pixels and six lines at a pitch of 17 take 102, which leaves 6 pixels
    // for the rest of the box.
    EXPECT_EQ(wide->Height(), 128);
    // A box opens with as many rows as it has lines, up to six: two here, six for the ten columns
    // above and six again for the procedure's parameters and columns below.
    EXPECT_EQ(add("two", {"p", "q"})->VisibleRows(), 2);

    TQBColumns params;
    for (int i = 1; i <= 6; ++i)
        params.append({QStringLiteral("p%1").arg(i), DbFieldType::Integer, 1, QVariant(), true});
    const TQBColumns two = Columns({"r1", "r2"});
    EXPECT_EQ(area()->AddStoredProc("proc", QString(), params, &two)->VisibleRows(), 6);

    wide->SetSelected(true);
    wide->FocusedLine = wide->Lines().at(1);
    // The work area's scroll bar shows up for the selected box, because only six of its ten lines
    // fit.
    ASSERT_TRUE(area()->ScrollBar()->isVisible());
    EXPECT_EQ(area()->ScrollBar()->geometry().right(), wide->ClientBounds().right() - 4);
    SaveShot(b.grab().toImage(), QStringLiteral("qb-builder.png"));

    // Anchors: above the visible lines at the caption, the visible ones at themselves, the one
    // just below down to the list's end, later ones at the bottom edge; a collapsed box whole.
    wide->ScrollTo(2);
    const int top = wide->Top();
    const int bottom = top + wide->Height();
    struct Case {
        int Line, Top, Bottom;
    };
    for (const Case &c : {Case{0, top, top + 20}, Case{1, top, top + 20}, Case{2, top + 21, top + 37},
                          Case{7, top + 5 * 17 + 21, top + 5 * 17 + 37}, Case{8, top + 6 * 17 + 21, bottom - 4},
                          Case{9, bottom - 2, bottom}}) {
        const QRect r = wide->GetLineAnchorRect(c.Line);
        EXPECT_EQ(r.top(), c.Top) << c.Line;
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 to compare with an
        // exclusive end.
        EXPECT_EQ(r.bottom() + 1, c.Bottom) << c.Line;
        EXPECT_EQ(r.left(), wide->Left());
        EXPECT_EQ(r.width(), wide->Width());
    }
    // Collapsed, the box is just its 20-pixel caption, and a line's anchor is the whole of it.
    wide->SetExpanded(false);
    EXPECT_EQ(wide->GetLineAnchorRect(5), wide->BoundsRect());
    EXPECT_EQ(wide->BoundsRect().height(), 20);

    wide->SetExpanded(true);
    // Sizes below the least ones are raised to 80 x 56, which still shows one line, and the scroll
    // position survives the change.
    wide->SetWidth(10);
    wide->SetHeight(10);
    EXPECT_EQ(wide->Width(), 80);
    EXPECT_EQ(wide->Height(), 56);
    EXPECT_EQ(wide->VisibleRows(), 1); // (56 - 20 - 2 - 4 - 1) div 17
    EXPECT_EQ(wide->TopRow(), 2);
}

TEST_F(QBDraw, HitCodesOfABox)
{
    TQBTable *box = add("wide", {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"});
    const QRect r = box->ClientBounds();
    const int l = r.left(), t = r.top(), rt = r.right(), bt = r.bottom(), mx = r.center().x();
    // ButtonRect() is in work-area coordinates while HitTest() takes client points, so the
    // rectangle is shifted first.
    const QRect buttons = box->ButtonRect().translated(area()->ToClient(QPoint(0, 0)));
    struct Case {
        QPoint P;
        int Code;
    };
    // Codes 1 to 4 are the left, top, right and bottom edges, 5 to 8 the top-left, bottom-left,
    // top-right and bottom-right corners. 9 is the caption, 10 the list, 13 the buttons, 14 the
    // check box and 0 a miss. Corners win over edges within three pixels, so (right, top + 3) is 7
    // and not 3. The check box zone reaches at least from 4 to 15 pixels; at 17 the caption starts
    // again.
    for (const Case &c : {Case{{l, t}, 5}, Case{{l + 3, bt}, 6}, Case{{rt, t + 3}, 7}, Case{{rt - 3, bt - 3}, 8},
                          Case{{l + 1, t + 60}, 1}, Case{{rt, t + 60}, 3}, Case{{mx, t + 2}, 2},
                          Case{{mx, bt - 1}, 4}, Case{{mx, t + 10}, 9}, Case{{buttons.center()}, 13},
                          Case{{l + 4, t + 8}, 14}, Case{{l + 15, t + 8}, 14}, Case{{l + 17, t + 8}, 9},
                          Case{{mx, t + 60}, 10}, Case{{l - 1, t + 60}, 0}, Case{{mx, bt + 1}, 0}})
        EXPECT_EQ(box->HitTest(c.P), c.Code) << c.P.x() << "," << c.P.y();

    // Only the x position picks the button, counted from 0 at the left; 13 pixels in, the second
    // one has begun.
    EXPECT_EQ(box->ButtonAt(buttons.left()), 0);
    EXPECT_EQ(box->ButtonAt(buttons.left() + 13), 1);
    EXPECT_EQ(box->ButtonAt(buttons.right()), 2);

    // A collapsed box has no border zones.
    box->SetExpanded(false);
    // The corner that gave 5 before is now plain caption, and 30 pixels down is already below the
    // 20-pixel box.
    EXPECT_EQ(box->HitTest({l, t}), 9);
    EXPECT_EQ(box->HitTest({mx, t + 30}), 0);

    // Scrolled, client points move and work-area points stay.
    area()->horizontalScrollBar()->setValue(30);
    // After scrolling by 30 the same caption spot is found 30 pixels further left in client
    // coordinates, while Left() itself does not change.
    EXPECT_EQ(box->HitTest({mx - 30, t + 10}), 9);
    EXPECT_EQ(box->ClientBounds().left(), box->Left() - 30);
}

TEST_F(QBDraw, ScrollRangesCoverTheCanvas)
{
    // The canvas measures 5000 pixels each way, so the furthest scroll position is that less the
    // visible part.
    EXPECT_EQ(area()->horizontalScrollBar()->maximum(), 5000 - area()->viewport()->width());
    EXPECT_EQ(area()->verticalScrollBar()->maximum(), 5000 - area()->viewport()->height());
    // A narrower view must lengthen the range at once; no events are processed before the check.
    area()->resize(area()->width() - 100, area()->height());
    EXPECT_EQ(area()->horizontalScrollBar()->maximum(), 5000 - area()->viewport()->width());
}

TEST_F(QBDraw, CaptionCheckBoxIsDrawnTwoPixelsRightOfItsZone)
{
    TQBTable *box = add("a");
    box->SetSelected(false);
    const QImage image = shot();
    SaveShot(image, QStringLiteral("qb-box.png"));
    const QRect drawn = box->CheckBoxRect().translated(area()->ToClient(QPoint(0, 0)));
    const QRect zone = box->CheckBoxHitRect().translated(area()->ToClient(QPoint(0, 0)));
    ASSERT_EQ(drawn.left(), zone.left() + 2);
    // The check box picture's frame is gray in its second column.
    const int y = drawn.top() + 5;
    // The gray column is found at the drawn rectangle and not at the same offset in the zone,
    // which proves that the two-pixel shift really reaches the picture.
    EXPECT_EQ(image.pixel(drawn.left() + 1, y), qRgb(128, 128, 128));
    EXPECT_NE(image.pixel(zone.left() + 1, y), qRgb(128, 128, 128));
    // The three states draw three pictures.
    QImage states[3];
    // Only the check box area is copied, so a change elsewhere in the box cannot make the three
    // pictures differ.
    for (int s = 0; s < 3; ++s) {
        box->SetSelectState(s);
        states[s] = shot().copy(drawn);
    }
    EXPECT_NE(states[0], states[1]);
    EXPECT_NE(states[1], states[2]);
}

TEST_F(QBDraw, LinesDrawTheirStatesAndMarks)
{
    TQBTable *box = add("a");
    TQBListItem *line = box->Lines().at(1);
    QImage image(100, 17, QImage::Format_RGB32);
    struct Case {
        int State;
        bool Fill;
        QRgb Background;
    };
    // The current line in the selection colour, on which the selected text (white) reads.
    const QColor highlight = area()->viewport()->palette().color(QPalette::Highlight);
    // A precondition: the theme's selection colour must be far enough from white, or the line
    // would get the dark grey that is tested further down.
    ASSERT_GE(std::abs(highlight.lightness() - QColor(Qt::white).lightness()), 100);
    // The selection and drop target backgrounds appear although Fill is false; the plain line has
    // Fill set and comes out white. The sample at x = 95 lies to the right of the short name, so
    // no text disturbs it.
    for (const Case &c : {Case{0, true, qRgb(255, 255, 255)}, Case{TQBListItem::dsCurrent, false, highlight.rgb()},
                          Case{TQBListItem::dsDropTarget, false, qRgb(0, 128, 128)}}) {
        image.fill(Qt::magenta);
        QPainter p(&image);
        line->Draw(p, QRect(0, 0, 100, 16), c.Fill, c.State);
        p.end();
        EXPECT_EQ(image.pixel(95, 8), c.Background) << c.State;
    }
    // Under a theme whose selection colour is light, the white text gets a dark grey instead.
    QPalette light = area()->viewport()->palette();
    // This grey has lightness 224, only 31 below white and well short of the 100 asserted above.
    light.setColor(QPalette::Highlight, QColor(0xE0, 0xE0, 0xE0));
    area()->viewport()->setPalette(light);
    image.fill(Qt::magenta);
    {
        QPainter p(&image);
        line->Draw(p, QRect(0, 0, 100, 16), false, TQBListItem::dsCurrent);
    }
    EXPECT_EQ(image.pixel(95, 8), qRgb(0x40, 0x40, 0x40));
    // The check mark follows Checked: the mark column differs, the rest does not.
    image.fill(Qt::magenta);
    {
        QPainter p(&image);
        line->Draw(p, QRect(0, 0, 100, 16), true, 0);
    }
    // QImage copies share their data until one is written, so this one keeps the unchecked look
    // when image is painted again.
    const QImage unchecked = image;
    line->UpdateCheck(true);
    {
        QPainter p(&image);
        line->Draw(p, QRect(0, 0, 100, 16), true, 0);
    }
    // The mark lies in the first 16 columns; the other 84 must match exactly.
    EXPECT_NE(unchecked.copy(0, 0, 16, 17), image.copy(0, 0, 16, 17));
    EXPECT_EQ(unchecked.copy(16, 0, 84, 17), image.copy(16, 0, 84, 17));
}

TEST_F(QBDraw, ANameLongerThanItsLineEndsInAnEllipsis)
{
    // Full-height letters cut at the edge would leave ink in the top half of the last columns;
    // the ellipsis has its dots on the base line only.
    TQBTable *box = add("long", {"id", QString(60, QLatin1Char('W'))});
    // Looks for dark pixels near the right end, either in the top half of the line or around the
    // base line. Requiring equal red, green and blue leaves out the magenta ground, and the limit
    // of 192 leaves out white and faint edges.
    const auto inkAtRight = [&](TQBListItem *Line, bool Top) {
        QImage image(100, 17, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        {
            QPainter p(&image);
            Line->Draw(p, QRect(0, 0, 100, 16), true, 0);
        }
        // Grey text on white; left of the line's last column, which is left undrawn.
        const QRect zone = Top ? QRect(90, 0, 8, 8) : QRect(82, 9, 16, 6);
        for (int x = zone.left(); x <= zone.right(); ++x)
            for (int y = zone.top(); y <= zone.bottom(); ++y) {
                const QRgb c = image.pixel(x, y);
                if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qGray(c) < 192)
                    return true;
            }
        return false;
    };
    TQBListItem *longLine = box->FindLine(QString(60, QLatin1Char('W')));
    // Lines are found by their full name even when only part of it can be drawn.
    ASSERT_NE(longLine, nullptr);
    EXPECT_FALSE(inkAtRight(longLine, true));
    EXPECT_TRUE(inkAtRight(longLine, false));
    // A name that fits is drawn whole, without ink at the far right.
    EXPECT_FALSE(inkAtRight(box->FindLine("id"), false));
}

TEST_F(QBDraw, TypeNamesAndGroups)
{
    struct Case {
        DbFieldType Type;
        const char *Name;
        TQBTypeGroup Group;
    };
    TQBTable *box = add("a");
    // The shown name and the group are decided separately: an unknown type is named String but
    // belongs to Other, and Time keeps its own name inside the Date group. Word and AutoInc are
    // both reduced to Integer.
    for (const Case &c : {Case{DbFieldType::Float, "Float", TQBTypeGroup::Float},
                          Case{DbFieldType::Word, "Integer", TQBTypeGroup::Integer},
                          Case{DbFieldType::AutoInc, "Integer", TQBTypeGroup::Integer},
                          Case{DbFieldType::Memo, "String", TQBTypeGroup::String},
                          Case{DbFieldType::Unknown, "String", TQBTypeGroup::Other},
                          Case{DbFieldType::Time, "Time", TQBTypeGroup::Date},
                          Case{DbFieldType::BCD, "BCD", TQBTypeGroup::Other},
                          Case{DbFieldType::Bytes, "Bytes", TQBTypeGroup::Other}}) {
        // The line is built on its own and not added to the box's list.
        const TQBListItem line(box, TQBListItem::KindColumn, c.Type, QStringLiteral("f"), QStringLiteral("f"));
        EXPECT_EQ(line.GetTypeName(), QLatin1String(c.Name));
        EXPECT_EQ(QBTypeGroup(c.Type), c.Group) << c.Name;
    }
}

TEST_F(QBDraw, PaintingOrderBoxesOverLinksAndFrontOverRear)
{
    TQBTable *a = add("a");
    TQBTable *mid = add("b");
    TQBTable *c = add("c");
    // The extra 200 pixels keep the third box clear of the middle one, so that the link is visible
    // on both sides of it.
    c->SetLeft(c->Left() + 200);
    // Same line of each box: the link runs straight through the box between them.
    TQBLink *link = area()->AddLink(a, c, a->FindLine("y"), c->FindLine("y"));
    const QImage image = shot();
    SaveShot(image, QStringLiteral("qb-link-behind-box.png"));
    const int y = link->GetPoint(1).y();
    ASSERT_EQ(y, link->GetPoint(2).y());
    const QRect m = mid->ClientBounds();
    // The first 40 pixels and the last few are skipped because the check mark, the name and the
    // border may be black themselves. Black between them could only be the link showing through.
    for (int x = m.left(); x <= m.right(); ++x)
        EXPECT_FALSE(isBlack(image, x, y) && x > m.left() + 40 && x < m.right() - 4) << x;
    EXPECT_TRUE(isBlack(image, m.left() - 5, y));
    EXPECT_TRUE(isBlack(image, m.right() + 5, y));

    // A selected link is two pixels wide.
    const int x = m.right() + 5;
    // Counts the black pixels in a seven-pixel column across the link, at a spot outside the
    // boxes.
    const auto thickness = [&](const QImage &I) {
        int n = 0;
        for (int yy = y - 3; yy <= y + 3; ++yy)
            n += isBlack(I, x, yy);
        return n;
    };
    EXPECT_EQ(thickness(image), 1);
    link->SetSelected(true);
    const QImage selected = shot();
    SaveShot(selected, QStringLiteral("qb-link-selected.png"));
    EXPECT_EQ(thickness(selected), 2);

    // The front box covers the rear one: b's selected caption lies over a.
    mid->SetLeft(a->Left() + 20);
    mid->SetSelected(true);
    // Below the caption text and the buttons, right of the check box.
    const QPoint overlap = mid->ClientBounds().topLeft() + QPoint(30, 17);
    ASSERT_TRUE(a->ClientBounds().contains(overlap));
    const QRgb active = ColorToQColor(b.Palette()->ActiveCaption()).rgb();
    EXPECT_EQ(shot().pixel(overlap), active);
    // With a in front, the same pixel shows a instead of the active caption colour.
    area()->BringToFront(a);
    EXPECT_NE(shot().pixel(overlap), active);
}

TEST_F(QBDraw, ACollapsedBoxsLinksEndAtItsCaption)
{
    TQBTable *a = add("a");
    TQBTable *c = add("c");
    c->SetLeft(c->Left() + 200);
    TQBLink *link = area()->AddLink(a, c, a->FindLine("y"), c->FindLine("y"));
    a->SetExpanded(false);
    // The end sits at half the 20-pixel caption height, not at the hidden line.
    EXPECT_EQ(link->Points().at(0).y(), a->Top() + 10);
    // QRect::center() rounds down: for a 16-pixel line it gives top + 7, so 1 is added to reach
    // the half height where the link ends.
    EXPECT_EQ(link->Points().at(3).y(), c->GetLineAnchorRect(2).center().y() + 1);
    const QImage image = shot();
    SaveShot(image, QStringLiteral("qb-collapsed.png"));
    EXPECT_TRUE(isBlack(image, link->GetPoint(1).x(), link->GetPoint(1).y()));
}

TEST_F(QBDraw, BorderKindsAndFlatButtonsLookApart)
{
    TQBTable *box = add("a");
    box->SetSelected(false);
    TQBObjectStyle *style = b.Style()->ObjectStyle();
    // Flat is switched off first because the border kinds are to be seen on a box that is not
    // flat; the flat look is added as the fifth picture.
    style->SetFlat(false);
    QList<QImage> looks;
    for (TQBBorderKind kind : {qbkBump, qbkEtched, qbkRaised, qbkSunken}) {
        style->SetBorderKind(kind);
        looks << shot().copy(box->ClientBounds());
        SaveShot(looks.last(), QStringLiteral("qb-border-%1.png").arg(int(kind)));
    }
    style->SetFlat(true);
    looks << shot().copy(box->ClientBounds());
    // Compares each pair once, ten in all, so two kinds that draw alike are reported by their
    // numbers.
    for (int i = 0; i < looks.size(); ++i)
        for (int k = i + 1; k < looks.size(); ++k)
            EXPECT_NE(looks.at(i), looks.at(k)) << i << " " << k;

    // A flat button's frame is gray all round; a raised one's top-left is white.
    const QRect buttons = box->ButtonRect().translated(area()->ToClient(QPoint(0, 0)));
    // The pixel sampled below lies on the first button's left edge, five pixels down and away from
    // the corners, so its colour tells the frame style.
    const int y0 = buttons.top() + (buttons.height() - 12 - 2) / 2;
    style->SetFlatButtons(true);
    EXPECT_EQ(shot().pixel(buttons.left(), y0 + 5), qRgb(128, 128, 128));
    style->SetFlatButtons(false);
    EXPECT_EQ(shot().pixel(buttons.left(), y0 + 5), qRgb(255, 255, 255));
    // With the first button both hot and pressed, the edge that was white when raised turns black.
    box->PressedButton = 0;
    box->HotButton = 0;
    EXPECT_EQ(shot().pixel(buttons.left(), y0 + 5), qRgb(0, 0, 0));
}

TEST_F(QBDraw, LockedPaintsNothingAndEndUpdateRepaints)
{
    add("a");
    QImage image(area()->viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    area()->BeginUpdate();
    // DrawChildren alone leaves out the window background, which Qt would otherwise fill in
    // itself; so the magenta survives if the paint event draws nothing.
    area()->viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QImage untouched = image;
    EXPECT_EQ(untouched.pixel(60, 30), QColor(Qt::magenta).rgb());
    EXPECT_EQ(untouched.pixel(600, 300), QColor(Qt::magenta).rgb());
    area()->EndUpdate();
    area()->viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The same image is used again, so both samples must have been painted over. One lies near the
    // top left, the other far out on the canvas, so the background has to be painted too.
    EXPECT_NE(image.pixel(600, 300), QColor(Qt::magenta).rgb());
    EXPECT_NE(image.pixel(60, 30), QColor(Qt::magenta).rgb());
}

TEST_F(QBDraw, BendPointsInsertInOrderAndOnlyBetweenTheStubs)
{
    TQBTable *a = add("a");
    TQBTable *c = add("c");
    // 600 pixels make room for twelve bend points 40 apart, the last of them 470 pixels after the
    // first stub.
    c->SetLeft(c->Left() + 600);
    TQBLink *link = area()->AddLink(a, c, a->FindLine("y"), c->FindLine("y"));
    const int y = link->GetPoint(1).y();
    const int from = link->GetPoint(1).x();

    // A 4-point link: no "Delete point", and its stubs take no point.
    QMenu menu;
    // BuildPopupMenu() takes the hit code between x and y, an order that is easy to get wrong.
    link->BuildPopupMenu(&menu, from + 100, link->HitTest({from + 100, y}), y);
    EXPECT_EQ(MenuTexts(menu), (QStringList{"Insert point", "-", "Delete link", "Property"}));
    // Five pixels from the start is still on the stub, so the insertion is refused without an
    // error and the count stays at 4.
    link->ClickPoint = link->GetPoint(0) + QPoint(5, 0);
    link->InsertPoint();
    EXPECT_EQ(link->GetPointCount(), 4);

    // Twelve bend points, clicked in a scrambled order, lie along the line in order.
    QList<int> xs;
    // Each number from 0 to 11 occurs once, in mixed order, so a point simply appended or put in
    // front would end up in the wrong place.
    for (int i : {7, 2, 11, 0, 5, 9, 1, 10, 3, 6, 8, 4})
        xs << from + 30 + i * 40;
    for (int x : xs) {
        // InsertPoint() takes its position from ClickPoint, which must therefore be set before
        // each call.
        link->ClickPoint = QPoint(x, y);
        link->InsertPoint();
    }
    ASSERT_EQ(link->GetPointCount(), 16);
    std::sort(xs.begin(), xs.end());
    // Indexes are shifted by 2 because the start and its stub's end come first; the last two
    // points, 14 and 15, belong to the other end.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(link->GetPoint(i + 2), QPoint(xs.at(i), y));
    // Moving a box keeps them where they are.
    a->SetTop(a->Top() + 30);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(link->GetPoint(i + 2), QPoint(xs.at(i), y));
    // The start follows its box down by 30, while the bend points are fixed positions on the
    // canvas.
    EXPECT_EQ(link->GetPoint(0).y(), y + 30);

    // Hit codes on the line, a bend point and an end; a bend point's menu deletes it.
    EXPECT_EQ(link->HitTest({xs.at(0) + 20, y}), 10);
    // Two pixels beside and one below still count as the bend point, whose code 12 takes
    // precedence over the line's 10.
    EXPECT_EQ(link->HitTest({xs.at(3) + 2, y + 1}), 12);
    EXPECT_EQ(link->HitTest(link->GetPoint(15)), 11);
    EXPECT_EQ(link->HitTest({xs.at(0) + 20, y + 40}), 0);
    menu.clear();
    link->BuildPopupMenu(&menu, xs.at(3) + 2, 12, y + 1);
    EXPECT_EQ(MenuTexts(menu).first(), QStringLiteral("Delete point"));
    // Deletes the fourth bend point, which is point 5. The fifth one, xs.at(4), then moves down to
    // index 5.
    menu.actions().first()->trigger();
    EXPECT_EQ(link->GetPointCount(), 15);
    EXPECT_EQ(link->GetPoint(5), QPoint(xs.at(4), y));

    // After the deletion the valid indexes are 0 to 14. The message ends in a space, which belongs
    // to the expected text.
    EXPECT_EQ(ErrorOf([&] { link->GetPoint(15); }), QStringLiteral("Invalid index = 15 "));
    SaveShot(shot(), QStringLiteral("qb-bend-points.png"));
}

TEST_F(QBDraw, DraggingABendPointMovesItOnRelease)
{
    TQBTable *a = add("a");
    TQBTable *c = add("c");
    c->SetLeft(c->Left() + 400);
    TQBLink *link = area()->AddLink(a, c, a->FindLine("y"), c->FindLine("y"));
    const int y = link->GetPoint(1).y();
    link->ClickPoint = QPoint(link->GetPoint(1).x() + 100, y);
    link->InsertPoint();
    ASSERT_EQ(link->GetPointCount(), 5);
    const QPoint bend = link->GetPoint(2);
    const QPointF target(bend.x() + 20, bend.y() + 50);
    // The events carry client positions; the view is not scrolled here, so they equal the
    // work-area positions.
    const QMouseEvent press(QEvent::MouseButtonPress, QPointF(bend), QPointF(bend), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    const QMouseEvent move(QEvent::MouseMove, target, target, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    const QMouseEvent release(QEvent::MouseButtonRelease, target, target, Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier);
    int downs = 0;
    // Counts the calls, to show that starting a drag still notifies the handler, and does so once.
    link->OnMouseDown = [&](TQBFloatObject *, Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {
        ++downs;
    };
    link->MouseDown(press, 12);
    EXPECT_EQ(downs, 1);
    // The press on code 12 notes which point is held: index 2, the only bend point of the five.
    EXPECT_EQ(link->DragPoint, 2);
    link->MouseMove(move, 12);
    EXPECT_TRUE(link->Rubber());
    EXPECT_EQ(link->GetPoint(2), bend); // only the rubber segments move until release
    SaveShot(shot(), QStringLiteral("qb-bend-drag.png"));
    link->MouseUp(release, 12);
    // The release commits the new position, and DragPoint goes back to -1, meaning that nothing is
    // held.
    EXPECT_EQ(link->GetPoint(2), target.toPoint());
    EXPECT_EQ(link->DragPoint, -1);
    // The link's extent has to grow with the moved point, or the view would not count that place
    // as part of the link. It is kept in work-area coordinates, hence the conversion.
    EXPECT_TRUE(link->GetExtent().contains(area()->ToWorkArea(target.toPoint())));
}

TEST_F(QBDraw, RegionsCoverTheLinkAndItsParts)
{
    TQBTable *a = add("a");
    TQBTable *c = add("c");
    c->SetLeft(c->Left() + 300);
    TQBLink *link = area()->AddLink(a, c, a->FindLine("x"), c->FindLine("y"));
    // Part 0 is the whole link, 1 its start and 2 its end.
    const QRegion whole = link->GetRegion(0);
    for (int i = 0; i < link->GetPointCount(); ++i)
        EXPECT_TRUE(whole.contains(link->GetPoint(i))) << i;
    EXPECT_TRUE(link->GetRegion(1).contains(link->GetPoint(0)));
    EXPECT_FALSE(link->GetRegion(1).contains(link->GetPoint(3)));
    EXPECT_TRUE(link->GetRegion(2).contains(link->GetPoint(3)));
    EXPECT_FALSE(link->GetRegion(2).contains(link->GetPoint(0)));
    // The end square lies on the side of the stub.
    EXPECT_TRUE(whole.contains(link->GetPoint(0) + QPoint(6, 3)));
    EXPECT_FALSE(whole.contains(link->GetPoint(0) + QPoint(-3, 3)));
    EXPECT_EQ(ErrorOf([&] { link->GetPoint(5); }), QStringLiteral("Invalid index = 5 "));
}

TEST_F(QBDraw, DeletingALinkAsksAndWaitsForTheMenuToClose)
{
    TQBTable *a = add("a");
    TQBTable *c = add("c");
    TQBLink *link = area()->AddLink(a, c, a->FindLine("x"), c->FindLine("y"));
    QString question;
    // Makes a callback that notes the title and text of the message box and then closes it with
    // the given result. It holds question by reference, so the variable must outlive the modal
    // call.
    const auto answer = [&question](int Result) {
        return [&question, Result](TMessageForm *box) {
            question = box->windowTitle() + QLatin1Char('|') +
                       box->findChild<QLabel *>(QStringLiteral("Message"))->text();
            box->done(Result);
        };
    };
    // WhileModal() needs both halves: the second callback opens the message box and blocks, the
    // first one acts on it meanwhile.
    modaldriver::WhileModal<TMessageForm>(answer(mrNo), [&] {
        link->DeleteWithConfirmation();
        return 0;
    });
    // Gives a wrongly queued deletion the chance to run before the link is counted.
    QApplication::processEvents();
    EXPECT_EQ(question, QStringLiteral("Attention!|Do you really want to delete the link between \r\na and c"));
    EXPECT_EQ(area()->Links().size(), 1);

    // After a Yes the link still exists when the call returns, so the menu whose action asked for
    // the deletion can finish first.
    modaldriver::WhileModal<TMessageForm>(answer(mrYes), [&] {
        link->DeleteWithConfirmation();
        return 0;
    });
    EXPECT_EQ(area()->Links().size(), 1); // removed only once the event loop runs again
    QApplication::processEvents();
    EXPECT_TRUE(area()->Links().isEmpty());
}

TEST_F(QBDraw, LinkDialogLayoutAndErrors)
{
    TQBTable *a = add("a");
    TQBTable *c = add("c");
    TQBLink *link = area()->AddLink(a, c, a->FindLine("x"), c->FindLine("y"));
    // Without a link FormShow() must raise the error before it fills in the controls.
    EditedLink = nullptr;
    TfmLinkProp *d = link->WorkArea()->LinkPropDialog();
    EXPECT_EQ(ErrorOf([&] { d->FormShow(); }), QStringLiteral("Invalid link"));
    d = ShowDialogFor(link);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Link properties"));
    EXPECT_EQ(d->laCaption->text(), QStringLiteral("join tables: a and c"));
    EXPECT_EQ(d->laLeftField->text(), QStringLiteral("x"));
    EXPECT_EQ(d->laRightField->text(), QStringLiteral("y"));
    EXPECT_EQ(d->chLeftOuter->text(), QStringLiteral("Include all from a"));
    EXPECT_EQ(d->cbConditions->currentText(), QStringLiteral("="));
    EXPECT_GE(d->width(), 360);
    // The least width is 360 and the height is fixed, so 359 is refused, 500 is accepted and the
    // same 500 with ten more pixels of height is refused.
    EXPECT_FALSE(d->FormCanResize(359, d->height()));
    EXPECT_TRUE(d->FormCanResize(500, d->height()));
    EXPECT_FALSE(d->FormCanResize(500, d->height() + 10));
    // Centred: the combo box in the middle, the fields beside it.
    EXPECT_EQ(d->cbConditions->x(), (d->width() - d->cbConditions->width()) / 2);
    // The left field ends one pixel short of the combo box, so its text grows to the left.
    EXPECT_EQ(d->laLeftField->geometry().right() + 1, d->cbConditions->x() - 1);
    EXPECT_EQ(d->chRightOuter->x(), d->width() / 2 + 4);
    d->show();
    SaveShot(d->grab().toImage(), QStringLiteral("qb-link-dialog.png"));
    d->hide();
}

TEST_F(QBDraw, DialogWritesComparisonAndOneOuterSideInTheMySQLBuilder)
{
    b.SetSQL(QStringLiteral("SELECT a.id FROM a INNER JOIN c ON a.x = c.y"));
    ASSERT_EQ(area()->Links().size(), 1);
    TQBLink *link = area()->Links().first();
    TfmLinkProp *d = ShowDialogFor(link);
    // Entry 3 of the list is >=, as the hint and the SQL text below confirm.
    d->cbConditions->setCurrentIndex(3);
    d->chLeftOuter->setChecked(true);
    d->chRightOuter->setChecked(true);
    // No full outer join here: the second box unticks the first.
    EXPECT_FALSE(d->chLeftOuter->isChecked());
    // Nothing reaches the link or the model until OK; this call stands for the button press.
    d->buOKClick();
    // Kind 1 keeps all rows of the left table, 2 those of the right, and 3 both.
    EXPECT_EQ(link->Join()->Kind, 2);
    EXPECT_EQ(link->GetHint(), QStringLiteral("a.x>=c.y"));
    EXPECT_TRUE(b.GetSQL().contains(QStringLiteral("RIGHT OUTER JOIN c ON (a.x >= c.y)"))) << b.GetSQL().toStdString();

    // The ends show the kind: a circle at the start, an arrow into c at the end.
    const QImage image = shot();
    SaveShot(image, QStringLiteral("qb-link-right-outer.png"));
    const QPoint s = link->GetPoint(0);
    const QPoint e = link->GetPoint(3);
    // Picks the direction in which the stub leaves the box, so that the sample lies six pixels
    // along the stub whichever side the link uses. Three pixels above the line a circle is empty
    // there, while an arrow is black.
    const int dS = s.x() >= link->GetPoint(1).x() ? -6 : 6;
    const int dE = link->GetPoint(2).x() >= e.x() ? -6 : 6;
    EXPECT_FALSE(isBlack(image, s.x() + dS, s.y() - 3));
    EXPECT_TRUE(isBlack(image, e.x() - dE, e.y() - 3));
}

TEST_F(QBDrawGeneric, DialogMakesAFullOuterJoinInTheGenericBuilder)
{
    // Two conditions give two links that share one join, so changing the first must carry over to
    // the second.
    b.SetSQL(QStringLiteral("SELECT a.id FROM a INNER JOIN c ON a.x = c.y AND a.id = c.id"));
    ASSERT_EQ(area()->Links().size(), 2);
    TQBLink *link = area()->Links().first();
    TfmLinkProp *d = ShowDialogFor(link);
    d->chLeftOuter->setChecked(true);
    d->chRightOuter->setChecked(true);
    // Unlike in the MySQL builder, the second tick leaves the first one standing.
    EXPECT_TRUE(d->chLeftOuter->isChecked());
    d->buOKClick();
    EXPECT_EQ(link->Join()->Kind, 3);
    // Both links of the pair take the kind, in the picture and in the model.
    EXPECT_TRUE(b.GetSQL().contains(QStringLiteral("FULL OUTER JOIN c ON (a.x = c.y) AND (a.id = c.id)")))
        << b.GetSQL().toStdString();
    const QImage image = shot();
    const QPoint s = link->GetPoint(0);
    const QPoint e = link->GetPoint(3);
    // Both ends now carry the arrow, tested at the same offsets as in the right outer case.
    EXPECT_TRUE(isBlack(image, s.x() + (s.x() >= link->GetPoint(1).x() ? -6 : 6), s.y() - 3));
    EXPECT_TRUE(isBlack(image, e.x() - (link->GetPoint(2).x() >= e.x() ? -6 : 6), e.y() - 3));
}

TEST_F(QBDraw, OpeningAndConfirmingTheDialogChangesNothing)
{
    // Opens the dialog for each link and confirms it untouched. Both the link's hint and the whole
    // statement must stay the same, which fails if the dialog reads and writes a value
    // differently.
    const auto confirmAll = [this] {
        const QString before = b.GetSQL();
        for (TQBLink *link : area()->Links()) {
            const QString hint = link->GetHint();
            ShowDialogFor(link)->buOKClick();
            EXPECT_EQ(link->GetHint(), hint);
        }
        EXPECT_EQ(b.GetSQL(), before);
    };
    // A listed comparison as the statement gave it.
    b.SetSQL(QStringLiteral("SELECT a.id FROM a LEFT JOIN c ON a.x >= c.y"));
    ASSERT_EQ(area()->Links().size(), 1);
    EXPECT_EQ(area()->Links().first()->ConditionIndex, 3);
    confirmAll();
    // A comparison typed into the dialog is kept as text and shown again as it was typed.
    TQBLink *typed = area()->Links().first();
    TfmLinkProp *shown = ShowDialogFor(typed);
    // Text that is not in the list gives ConditionIndex -1, and the comparison is then kept as the
    // text itself.
    shown->cbConditions->setEditText(QStringLiteral("<=>"));
    shown->buOKClick();
    EXPECT_EQ(typed->ConditionIndex, -1);
    EXPECT_EQ(typed->GetHint(), QStringLiteral("a.x<=>c.y"));
    EXPECT_TRUE(b.GetSQL().contains(QStringLiteral("(a.x <=> c.y)"))) << b.GetSQL().toStdString();
    EXPECT_EQ(ShowDialogFor(typed)->cbConditions->currentText(), QStringLiteral("<=>"));
    confirmAll();

    // A link whose model item belongs to the pair's second box reads the comparison from the
    // other side: c.y >= a.y is kept as a.y <= c.y.
    b.Clear();
    TQBTable *a = add("a");
    TQBTable *bb = add("b");
    TQBTable *c = add("c");
    area()->AddLink(a, bb, a->FindLine("id"), bb->FindLine("id"));
    area()->AddLink(bb, c, bb->FindLine("x"), c->FindLine("x"));
    // The first two links already connect a, b and c, so this one closes the ring. It is drawn
    // from c to a, but its model item is held the other way round, which the assertion makes sure
    // of.
    TQBLink *closing = area()->AddLink(c, a, c->FindLine("y"), a->FindLine("y"));
    ASSERT_TRUE(closing->ItemReversed());
    TfmLinkProp *d = ShowDialogFor(closing);
    d->cbConditions->setCurrentIndex(3);
    d->chLeftOuter->setChecked(true);
    d->buOKClick();
    EXPECT_EQ(closing->GetHint(), QStringLiteral("c.y>=a.y"));
    // The operator is mirrored with the sides, and so is the join type: "all rows of c" is the
    // link's left side, type 1, but the item's right side, type 2.
    EXPECT_EQ(closing->JoinItem()->Operator(), QStringLiteral("<="));
    EXPECT_EQ(closing->JoinItem()->JoinType(), 2); // every row of c, seen from a
    confirmAll();
    // Read back from the text, the link shows the same comparison.
    const QString sql = b.GetSQL();
    b.SetSQL(sql);
    QStringList hints;
    for (const TQBLink *l : area()->Links())
        hints << l->GetHint();
    // Parsing may draw the link from either box, so both spellings of the same comparison are
    // accepted.
    EXPECT_TRUE(hints.contains(QStringLiteral("c.y>=a.y")) || hints.contains(QStringLiteral("a.y<=c.y")))
        << hints.join(' ').toStdString() << sql.toStdString();
}

TEST_F(QBDraw, ShowPropertiesRunsTheDialogForTheLink)
{
    TQBTable *a = add("a");
    TQBTable *c = add("c");
    TQBLink *link = area()->AddLink(a, c, a->FindLine("x"), c->FindLine("y"));
    // This goes the user's way: the dialog runs modally and OK is clicked through its button,
    // where the other tests call the handler directly.
    modaldriver::WhileModal<TfmLinkProp>(
        [](TfmLinkProp *d) {
            d->cbConditions->setCurrentIndex(5);
            d->chLeftOuter->setChecked(true);
            d->buOK->click();
        },
        [&] {
            link->ShowProperties();
            return 0;
        });
    EXPECT_EQ(link->GetHint(), QStringLiteral("a.x<>c.y"));
    EXPECT_EQ(link->Join()->Kind, 1);
    // Here the link and its model item run in the same direction, so the join type and the
    // operator are stored without mirroring.
    EXPECT_EQ(link->JoinItem()->JoinType(), 1);
    EXPECT_EQ(link->JoinItem()->Operator(), QStringLiteral("<>"));
}
