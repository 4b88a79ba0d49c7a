// Relation links between table boxes: side choice and routes, link ends spread over a side,
// segment drags, hit tests, hints, menus, colours, and what happens when a box or a link goes.
#include "tests/visual/DesignerTestObjects.h"

#include "platform/Exception.h"
#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDTable.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using Pts = QList<QPoint>;

using PlacedTable = Placed<TvQDTable>;

// A work area that counts the link rebuilds it runs.
class CountingWorkArea : public TvQDWorkArea
{
public:
    using TvQDWorkArea::TvQDWorkArea;
    // One entry for each rebuild in the order they ran, so a box rebuilt twice shows twice and a
    // comparison with the exact list catches it.
    QList<TvQDTable *> Reloaded;

protected:
    void ReloadTable(TvQDTable *Box) override
    {
        Reloaded << Box;
        // The base call makes the links; without it the tests would see a rebuild recorded but no
        // link on the diagram.
        TvQDWorkArea::ReloadTable(Box);
    }
};

// A work area over a schema held in memory, with helpers that place boxes and links directly.
// schema is declared before wa, so the work area is destroyed while the schema it points to still
// exists.
struct Diagram {
    TvQDMemorySchema schema;
    CountingWorkArea wa{nullptr};
    Diagram() { wa.SetDatabase(&schema); }

    // Makes a box without going through AddTable, so its place and size are exact and no links are
    // loaded for it. The table is entered in the schema as well, because Refresh and the primary
    // key command read it from there.
    PlacedTable *Box(const QString &Name, int L, int T, int W = 100, int H = 100)
    {
        schema.AddTable(Name, {{QStringLiteral("id"), QStringLiteral("int(11)"), true}});
        auto *box = new PlacedTable(&wa);
        box->SetName(Name);
        box->Place(L, T, W, H);
        // The box is entered in Tables by hand, the newest first. A test that deletes a box itself
        // has to take it out of this list too.
        wa.Tables.prepend(box);
        return box;
    }
    // Joins two boxes without any key in the schema, so a rebuild from the schema would not bring
    // the link back. The field names are fixed text that reappears in the hints. The sides and the
    // route are ready on return, since the constructor works them out.
    TvQDLink *Link(TvQDTable *From, TvQDTable *To, const QString &Name = QString(), bool ReadOnly = false)
    {
        auto *link = new TvQDLink(&wa, Name, From, To, QStringLiteral("`a_id`"), QStringLiteral("`id`"), ReadOnly);
        wa.Links << link;
        return link;
    }
};

// Sets the position and the held buttons; the other fields of the message keep their defaults.
TvQDMouseMsg Msg(QPoint P, Qt::MouseButtons Buttons = Qt::NoButton)
{
    TvQDMouseMsg m;
    m.Pos = P;
    m.Buttons = Buttons;
    return m;
}

// Counts the entries for Link on the four sides of Box: 1 for an ordinary link, 2 for a link from
// the box to itself, 0 once it is gone. It compares the pointer and reads nothing through it.
int EndsOf(const TvQDTable *Box, const TvQDLink *Link)
{
    int n = 0;
    // Relies on the side constants being consecutive, from left over top and right to bottom.
    for (int side = vqd::sideLeft; side <= vqd::sideBottom; ++side)
        for (const TvQDLinkEnd &e : Box->LinkEnds(side))
            n += e.Link == Link;
    return n;
}

} // namespace

TEST(DesignerLinks, SidesAndRoutesOfBoxPairs)
{
    // Routes start and end one pixel outside the boxes: a box at 0 with width 100 is left at x
    // 100, and one at 300 is reached at 299. The bend lies at the start plus half the distance,
    // rounded towards the start: 100 + 199 / 2 gives 199, and in the other direction 299 - 199 / 2
    // gives 200. The L routes have a single bend and aim at the middle of the second box, 350.
    const struct {
        const char *what;
        QRect a, b;
        quint8 from, to;
        Pts points;
    } cases[] = {
        {"side by side at one height", {0, 0, 100, 100}, {200, 0, 100, 100}, vqd::sideRight, vqd::sideLeft,
         {{100, 50}, {149, 50}, {149, 50}, {199, 50}}},
        {"side by side, second lower", {0, 0, 100, 100}, {300, 40, 100, 100}, vqd::sideRight, vqd::sideLeft,
         {{100, 50}, {199, 50}, {199, 90}, {299, 90}}},
        {"second to the left", {300, 40, 100, 100}, {0, 0, 100, 100}, vqd::sideLeft, vqd::sideRight,
         {{299, 90}, {200, 90}, {200, 50}, {100, 50}}},
        {"one above the other", {0, 0, 100, 100}, {0, 200, 100, 100}, vqd::sideBottom, vqd::sideTop,
         {{50, 100}, {50, 149}, {50, 149}, {50, 199}}},
        {"below and shifted", {0, 200, 100, 100}, {40, 0, 100, 100}, vqd::sideTop, vqd::sideBottom,
         {{50, 199}, {50, 150}, {90, 150}, {90, 100}}},
        {"L leaving sideways (wide first box)", {0, 0, 200, 100}, {300, 300, 100, 100}, vqd::sideRight,
         vqd::sideTop, {{200, 50}, {350, 50}, {350, 299}}},
        {"L leaving downwards", {0, 0, 100, 100}, {300, 300, 100, 100}, vqd::sideBottom, vqd::sideLeft,
         {{50, 100}, {50, 350}, {299, 350}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new diagram for each case: an end left over from another link would share the side and
        // shift the midpoints.
        Diagram d;
        PlacedTable *a = d.Box(QStringLiteral("a"), c.a.x(), c.a.y(), c.a.width(), c.a.height());
        PlacedTable *b = d.Box(QStringLiteral("b"), c.b.x(), c.b.y(), c.b.width(), c.b.height());
        TvQDLink *link = d.Link(a, b);
        EXPECT_EQ(link->FromSide, c.from);
        EXPECT_EQ(link->ToSide, c.to);
        // On a new link the side chosen by the rule and the side in use are the same.
        EXPECT_EQ(link->FromSideChosen, c.from);
        EXPECT_EQ(link->Points, c.points);
        ASSERT_EQ(a->LinkEnds(c.from).size(), 1);
        ASSERT_EQ(b->LinkEnds(c.to).size(), 1);
        // Equal midpoints are nudged apart: the keys stay finite.
        EXPECT_TRUE(std::isfinite(a->LinkEnds(c.from).first().Order));
        EXPECT_TRUE(std::isfinite(b->LinkEnds(c.to).first().Order));
    }
}

TEST(DesignerLinks, LinkFromABoxToItself)
{
    // A loop beside the box: out of the right side, round the top-right corner into the top when
    // the loop and as much room again fit above the box, else round the bottom-right corner.
    struct Case {
        int top;
        quint8 toSide;
        Pts points;
    };
    // The box is 100 by 100 and the loop stands 20 out, so its corner is at x 120. Over the top it
    // runs at top - 21, below at top + 120. The switch lies between 40 and 41: at 41 the loop runs
    // at y 20, which leaves as much room again above it, while at 40 it would run at 19 and goes
    // round the bottom instead.
    const Case cases[] = {
        {0, vqd::sideBottom, {{100, 50}, {120, 50}, {120, 120}, {50, 120}, {50, 100}}},
        {40, vqd::sideBottom, {{100, 90}, {120, 90}, {120, 160}, {50, 160}, {50, 140}}},
        {41, vqd::sideTop, {{100, 91}, {120, 91}, {120, 20}, {50, 20}, {50, 40}}},
        {200, vqd::sideTop, {{100, 250}, {120, 250}, {120, 179}, {50, 179}, {50, 199}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.top);
        Diagram d;
        PlacedTable *a = d.Box(QStringLiteral("a"), 0, c.top);
        TvQDLink *link = d.Link(a, a);
        EXPECT_EQ(link->FromSide, vqd::sideRight);
        EXPECT_EQ(link->ToSide, c.toSide);
        // One end is on the right side and one on the top or bottom, both on the same box.
        EXPECT_EQ(EndsOf(a, link), 2);
        EXPECT_EQ(link->Points, c.points);
        for (const QPoint &p : std::as_const(link->Points))
            EXPECT_GE(p.y(), 0) << "inside the diagram";
        // Its ends keep to the corner among the side's other ends.
        PlacedTable *b = d.Box(QStringLiteral("b"), 300, 300);
        d.Link(a, b);
        d.Link(b, a);
        a->SetLeft(0);
        // Brings the ends into order again now that two more links touch the box; the order is
        // read from the lists right after.
        d.wa.RefreshLinks(a);
        ASSERT_GE(a->LinkEnds(vqd::sideRight).size(), 1);
        // The ends on the right side are listed from top to bottom. A loop over the top needs the
        // first place and a loop round the bottom the last, otherwise it would cross the links
        // beside it.
        if (c.toSide == vqd::sideTop)
            EXPECT_EQ(a->LinkEnds(vqd::sideRight).first().Link, link) << "the top-most end";
        else
            EXPECT_EQ(a->LinkEnds(vqd::sideRight).last().Link, link) << "the bottom-most end";
        EXPECT_EQ(a->LinkEnds(c.toSide).last().Link, link) << "the right-most end";
        // A move across the line turns the loop round the other corner.
        a->SetTop(c.toSide == vqd::sideTop ? 0 : 300);
        // 0 is below the limit of 41 and 300 above it, so either start ends on the other corner.
        // RefreshLinks chooses the sides afresh.
        d.wa.RefreshLinks(a);
        EXPECT_EQ(link->ToSide, c.toSide == vqd::sideTop ? vqd::sideBottom : vqd::sideTop);
        // The old end has moved to the new side; one left behind would make three.
        EXPECT_EQ(EndsOf(a, link), 2);
        // Taken out of Links first, so that the work area keeps no pointer to a deleted link.
        // Deleting the link then removes both of its ends from the box.
        d.wa.Links.removeAll(link);
        delete link;
        EXPECT_EQ(EndsOf(a, link), 0);
    }
}

TEST(DesignerLinks, ASelfReferenceIsDrawnAsALineBesideItsBox)
{
    // employees.manager_id -> employees.id, as the schema gives it.
    Diagram d;
    d.schema.AddTable(QStringLiteral("employees"), {{QStringLiteral("id"), QStringLiteral("int(11)"), true},
                                                    {QStringLiteral("manager_id"), QStringLiteral("int(11)"), false}});
    d.schema.AddForeignKey(QStringLiteral("employees"), {QStringLiteral("fk_manager"), {QStringLiteral("manager_id")},
                                                         QStringLiteral("employees"), {QStringLiteral("id")}, {}, {}});
    // Unlike the Box helper, AddTable reads the foreign keys from the schema, and that is where
    // the link comes from.
    TvQDTable *box = d.wa.AddTable(QStringLiteral("employees"));
    ASSERT_NE(box, nullptr);
    box->SetLeft(60);
    // With its top at 80 the box has room above it, so the loop goes over the top-right corner and
    // Points[2] lies above Points[1].
    box->SetTop(80);
    ASSERT_EQ(d.wa.Links.size(), 1);
    auto *link = static_cast<TvQDLink *>(d.wa.Links.first());
    ASSERT_EQ(link->FromTable, box);
    ASSERT_EQ(link->ToTable, box);
    ASSERT_EQ(link->Points.size(), 5);
    // The picture holds the whole loop, and the line's pixels are the link's colour.
    EXPECT_GE(d.wa.PictureSize().width(), link->Points[1].x() + 1);
    QImage picture;
    d.wa.DrawToGraphic(&picture);
    const QRgb lineColour = ColorToQColor(link->Color()).rgb();
    const QRgb background = ColorToQColor(d.wa.GetColor()).rgb();
    // With equal colours the pixel checks below would pass or fail without saying anything about
    // the line.
    ASSERT_NE(lineColour, background);
    int onLine = 0, checked = 0;
    // With five points i takes the values 1, 2 and 3. The segment from point 0, which leaves the
    // right side of the box, is left out.
    for (int i = 1; i + 1 < link->Points.size(); ++i) {
        // The middle of each segment away from the box.
        const QPoint m = (link->Points[i] + link->Points[i + 1]) / 2;
        ++checked;
        onLine += picture.pixel(m) == lineColour;
        // Beside the line lies the background.
        const bool vertical = link->Points[i].x() == link->Points[i + 1].x();
        // Four pixels to the right of a vertical segment or above a horizontal one is clear of the
        // line, so a line drawn too thick or a filled loop is noticed.
        EXPECT_EQ(picture.pixel(m + (vertical ? QPoint(4, 0) : QPoint(0, -4))), background) << i;
    }
    EXPECT_EQ(onLine, checked);
    // The loop's outer side is one unbroken line the whole way up.
    int column = 0;
    for (int y = link->Points[2].y(); y <= link->Points[1].y(); ++y)
        column += picture.pixel(link->Points[1].x(), y) == lineColour;
    // Both end rows belong to the line, hence the 1 added to the difference. A single gap makes
    // the count too small.
    EXPECT_EQ(column, link->Points[1].y() - link->Points[2].y() + 1);
}

// Checks that the ends on a side are sorted by where their links lead and that they divide the
// side evenly, also after one of them leaves.
TEST(DesignerLinks, EndsSpreadOverASideInKeyOrder)
{
    Diagram d;
    PlacedTable *a = d.Box(QStringLiteral("a"), 0, 0);
    PlacedTable *low = d.Box(QStringLiteral("low"), 300, 60);
    PlacedTable *high = d.Box(QStringLiteral("high"), 300, -60);
    PlacedTable *level = d.Box(QStringLiteral("level"), 300, 0);
    // The links are made in the order low, high, level on purpose: the list has to come out as
    // high, level, low, so the order of creation plays no part.
    TvQDLink *toLow = d.Link(a, low);
    TvQDLink *toHigh = d.Link(a, high);
    TvQDLink *toLevel = d.Link(a, level);
    const QList<TvQDLinkEnd> &right = a->LinkEnds(vqd::sideRight);
    ASSERT_EQ(right.size(), 3);
    EXPECT_EQ(right.at(0).Link, toHigh);
    EXPECT_EQ(right.at(1).Link, toLevel);
    EXPECT_EQ(right.at(2).Link, toLow);
    // The first links were routed while the side had fewer ends, so their start points are out of
    // date. With three ends the side of 100 is cut into four parts, which gives 25, 50 and 75.
    for (TvQDLink *l : {toLow, toHigh, toLevel})
        l->BuildRoute();
    EXPECT_EQ(toHigh->Points.first(), QPoint(100, 25));
    EXPECT_EQ(toLevel->Points.first(), QPoint(100, 50));
    EXPECT_EQ(toLow->Points.first(), QPoint(100, 75));
    // Zero is the answer for a side on which the link has no end.
    EXPECT_EQ(a->LinkEndOffset(toLow, vqd::sideLeft), 0);

    // Moved far below, the box draws its link to a's bottom: the end moves, it is not doubled.
    low->Place(300, 400, 100, 100);
    // ChooseSides has to run before BuildRoute: it moves the end to the new side's list, and the
    // route takes its start from the place in that list.
    toLow->ChooseSides();
    toLow->BuildRoute();
    EXPECT_EQ(toLow->FromSide, vqd::sideBottom);
    EXPECT_EQ(EndsOf(a, toLow), 1);
    EXPECT_EQ(a->LinkEnds(vqd::sideRight).size(), 2);
    // Two ends are left, high and level. level is the second of them, so its offset is 100 * 2 /
    // 3, cut to 66.
    EXPECT_EQ(a->LinkEndOffset(toLevel, vqd::sideRight), 66);

    // Removes the end from the box alone; the link stays in Links. level is then by itself and
    // returns to the middle, 100 / 2.
    a->RemoveLinkEnd(toHigh);
    EXPECT_EQ(EndsOf(a, toHigh), 0);
    EXPECT_EQ(a->LinkEndOffset(toLevel, vqd::sideRight), 50);
}

// MoveSegment takes a segment and its new coordinate. While the coordinate stays within the box at
// an end, that end slides along its side; once it passes the box, the link leaves by another side
// and a bend is added or falls away.
TEST(DesignerLinks, SegmentDragsAddAndRemoveBends)
{
    // Box a is always 100 by 100 at the origin. The sides are written as numbers: 1 left, 2 top, 3
    // right, 4 bottom. For example, a straight line at y 50 dragged to -40 is above both boxes, so
    // it now leaves both tops at x 50 and 350 and has four points.
    const struct {
        const char *what;
        QRect b;
        Pts route;
        quint8 from, to;
        // index is the segment that starts at that point. pos is the new y of a horizontal segment
        // or the new x of a vertical one.
        int index, pos;
        Pts points;
        // The number of the dragged segment afterwards. A bend added before it raises the number
        // by one and a removed one lowers it, so a drag that goes on must use the new value.
        int newIndex;
        quint8 newFrom, newTo;
    } cases[] = {
        // Two points, A right to B left at y 50.
        {"2: inside both", {300, 0, 100, 100}, {{100, 50}, {299, 50}}, 3, 1, 0, 30, {{100, 30}, {299, 30}}, 0, 3, 1},
        {"2: above both", {300, 0, 100, 100}, {{100, 50}, {299, 50}}, 3, 1, 0, -40,
         {{50, 0}, {50, -40}, {350, -40}, {350, 0}}, 1, 2, 2},
        {"2: below both", {300, 0, 100, 100}, {{100, 50}, {299, 50}}, 3, 1, 0, 150,
         {{50, 100}, {50, 150}, {350, 150}, {350, 100}}, 1, 4, 4},
        // Three points, A bottom to B left.
        {"3: first inside A", {300, 300, 100, 100}, {{50, 100}, {50, 350}, {299, 350}}, 4, 1, 0, 80,
         {{80, 100}, {80, 350}, {299, 350}}, 0, 4, 1},
        {"3: first left of A", {300, 300, 100, 100}, {{50, 100}, {50, 350}, {299, 350}}, 4, 1, 0, -50,
         {{0, 50}, {-50, 50}, {-50, 350}, {299, 350}}, 1, 1, 1},
        {"3: first into B", {300, 300, 100, 100}, {{50, 100}, {50, 350}, {299, 350}}, 4, 1, 0, 350,
         {{100, 50}, {350, 50}, {350, 300}}, 1, 3, 2},
        {"3: last into A", {300, 300, 100, 100}, {{50, 100}, {50, 350}, {299, 350}}, 4, 1, 1, 50,
         {{100, 50}, {350, 50}, {350, 300}}, 0, 3, 2},
        {"3: last inside B", {300, 300, 100, 100}, {{50, 100}, {50, 350}, {299, 350}}, 4, 1, 1, 320,
         {{50, 100}, {50, 320}, {299, 320}}, 1, 4, 1},
        // Four points, A right to B left with a vertical middle.
        {"4: middle between", {300, 200, 100, 100}, {{100, 50}, {200, 50}, {200, 250}, {299, 250}}, 3, 1, 1, 250,
         {{100, 50}, {250, 50}, {250, 250}, {299, 250}}, 1, 3, 1},
        {"4: middle into A", {300, 200, 100, 100}, {{100, 50}, {200, 50}, {200, 250}, {299, 250}}, 3, 1, 1, 50,
         {{50, 100}, {50, 250}, {299, 250}}, 0, 4, 1},
        {"4: middle into B", {300, 200, 100, 100}, {{100, 50}, {200, 50}, {200, 250}, {299, 250}}, 3, 1, 1, 350,
         {{100, 50}, {350, 50}, {350, 200}}, 1, 3, 2},
        {"4: first above A", {300, 200, 100, 100}, {{100, 50}, {200, 50}, {200, 250}, {299, 250}}, 3, 1, 0, -30,
         {{50, 0}, {50, -30}, {200, -30}, {200, 250}, {299, 250}}, 1, 2, 1},
        {"4: last below B", {300, 200, 100, 100}, {{100, 50}, {200, 50}, {200, 250}, {299, 250}}, 3, 1, 2, 450,
         {{100, 50}, {200, 50}, {200, 450}, {350, 450}, {350, 300}}, 2, 3, 4},
        {"4: no following point", {300, 200, 100, 100}, {{100, 50}, {200, 50}, {200, 250}, {299, 250}}, 3, 1, 3, 10,
         {{100, 50}, {200, 50}, {200, 250}, {299, 250}}, 3, 3, 1},
        {"4: no segment", {300, 200, 100, 100}, {{100, 50}, {200, 50}, {200, 250}, {299, 250}}, 3, 1, -1, 10,
         {{100, 50}, {200, 50}, {200, 250}, {299, 250}}, -1, 3, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Diagram d;
        PlacedTable *a = d.Box(QStringLiteral("a"), 0, 0);
        PlacedTable *b = d.Box(QStringLiteral("b"), c.b.x(), c.b.y(), c.b.width(), c.b.height());
        TvQDLink *link = d.Link(a, b);
        // The route and the sides chosen by the constructor are overwritten, so each case starts
        // from exactly the state in its row.
        link->Points = c.route;
        link->FromSide = c.from;
        link->ToSide = c.to;
        int index = c.index;
        // index is passed by reference and comes back changed. The last point starts no segment,
        // so 3 with four points does nothing, and neither does -1.
        link->MoveSegment(index, c.pos);
        EXPECT_EQ(link->Points, c.points);
        EXPECT_EQ(index, c.newIndex);
        EXPECT_EQ(link->FromSide, c.newFrom);
        EXPECT_EQ(link->ToSide, c.newTo);
    }
}

TEST(DesignerLinks, HitTestAndSegmentDrag)
{
    Diagram d;
    PlacedTable *a = d.Box(QStringLiteral("a"), 0, 0);
    PlacedTable *b = d.Box(QStringLiteral("b"), 300, 200);
    TvQDLink *link = d.Link(a, b);
    link->Points = {{100, 50}, {200, 50}, {200, 250}, {299, 250}};
    // A point up to 3 away from the line still hits: y 53 does and 54 does not for the line at 50.
    // The code tells the direction, 26 for a horizontal segment and 25 for a vertical one.
    const struct {
        QPoint p;
        int hit, segment;
    } cases[] = {
        {{150, 52}, 26, 0}, {{150, 53}, 26, 0}, {{150, 54}, 0, -1},
        {{202, 150}, 25, 1}, {{203, 150}, 25, 1}, {{204, 150}, 0, -1}, {{197, 150}, 25, 1},
        {{250, 247}, 26, 2}, {{250, 246}, 0, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(link->HitTest(c.p), c.hit) << c.p.x() << "," << c.p.y();
        // HitTest also stores the segment it found, or -1, and a drag that follows works on that
        // segment.
        EXPECT_EQ(link->DragSegment, c.segment);
    }

    int changes = 0;
    d.wa.OnChange = [&](QObject *) { ++changes; };
    TvQDMouseMsg m = Msg({203, 150}, Qt::LeftButton);
    // Needed before MouseDown, not just a check: the last case above missed the line and left
    // DragSegment at -1, and this call sets it to 1.
    ASSERT_EQ(link->HitTest(m.Pos), 25);
    link->MouseDown(m, 25);
    EXPECT_TRUE(link->Dragging);
    EXPECT_TRUE(link->DragDC);
    // A vertical segment follows the x of the pointer and ignores its y. The line goes to the
    // pointer itself, so the 3 pixels between the grab at 203 and the line at 200 are not kept.
    for (int x : {220, 240}) {
        m.Pos = {x, 160};
        link->MouseMove(m, 25);
    }
    EXPECT_EQ(link->Points, Pts({{100, 50}, {240, 50}, {240, 250}, {299, 250}}));
    // One change is reported for each of the two moves.
    EXPECT_EQ(changes, 2);
    link->MouseUp(m, 25);
    EXPECT_FALSE(link->DragDC);
    m.Pos = {260, 160};
    // The message still says that the left button is held, so it is MouseUp that ended the drag,
    // not the state of the buttons.
    link->MouseMove(m, 25);
    EXPECT_EQ(link->Points.at(1).x(), 240);
    EXPECT_EQ(changes, 2);
}

// A link builds its hint from its name, tables and fields, while a box stores the hint of the part
// under the mouse during MouseMove.
TEST(DesignerLinks, HintsOfLinksAndBoxParts)
{
    Diagram d;
    PlacedTable *orders = d.Box(QStringLiteral("orders"), 0, 0);
    PlacedTable *cust = d.Box(QStringLiteral("cust"), 300, 0);
    EXPECT_EQ(d.Link(orders, cust, QStringLiteral("fk_cust"))->GetHint(),
              QStringLiteral("fk_cust - orders (`a_id`) -> cust (`id`)"));
    // Without a name the separator goes as well, so the hint starts with the table.
    EXPECT_EQ(d.Link(orders, cust)->GetHint(), QStringLiteral("orders (`a_id`) -> cust (`id`)"));

    // The icon and the close button have hints just on a selected box. The caption gives the table
    // name unless a button is held, and the rows give nothing.
    const struct {
        bool selected;
        int hit;
        Qt::MouseButtons buttons;
        QString hint;
    } cases[] = {
        {true, vqd::htIcon, Qt::NoButton, QStringLiteral("Table menu")},
        {true, vqd::htCloseButton, Qt::NoButton, QStringLiteral("Close table")},
        {false, vqd::htIcon, Qt::NoButton, QString()},
        {false, vqd::htCloseButton, Qt::NoButton, QString()},
        {false, vqd::htCaption, Qt::NoButton, QStringLiteral("orders")},
        {false, vqd::htCaption, Qt::LeftButton, QString()},
        {false, vqd::htRows, Qt::NoButton, QString()},
    };
    for (const auto &c : cases) {
        orders->SetSelected(c.selected);
        // A leftover text shows whether MouseMove clears the hint for parts that have none; with
        // an empty start those cases would prove nothing.
        orders->Hint = QStringLiteral("stale");
        TvQDMouseMsg m = Msg({50, 5}, c.buttons);
        orders->MouseMove(m, c.hit);
        EXPECT_EQ(orders->GetHint(), c.hint) << c.hit << " selected " << c.selected;
    }
}

// A read-only link offers the same menu without the drop command. The commands hand the decision
// to the owner through the work area's handlers.
TEST(DesignerLinks, LinkMenuAndColour)
{
    Diagram d;
    PlacedTable *a = d.Box(QStringLiteral("a"), 0, 0);
    PlacedTable *b = d.Box(QStringLiteral("b"), 300, 0);
    TvQDLink *link = d.Link(a, b, QStringLiteral("fk"));
    TvQDLink *readOnly = d.Link(a, b, QStringLiteral("fk2"), true);
    QMenu menu;
    link->FillMenu(&menu, 150, 50, 26);
    EXPECT_EQ(MenuTexts(&menu), QStringList({"View link", "Drop link", "-", "Set link color..."}));
    menu.clear();
    readOnly->FillMenu(&menu, 150, 50, 26);
    EXPECT_EQ(MenuTexts(&menu), QStringList({"View link", "-", "Set link color..."}));

    QList<TvQDFloatObject *> edited, dropped;
    d.wa.OnEditObject = [&](QObject *, TvQDFloatObject *o) { edited << o; };
    d.wa.OnDropObject = [&](QObject *, TvQDFloatObject *o, bool &allowed) {
        dropped << o;
        allowed = true;
    };
    // The handler is given 0 to begin with, and the value it leaves in c becomes the colour of the
    // link.
    d.wa.OnGetLinkColor = [&](QObject *, TvQDLink *, TColor &c) {
        EXPECT_EQ(c, TColor(0));
        c = 0x0000ff;
    };
    // Emptied of the read-only link's actions, so that the actions found by their text below
    // belong to link.
    menu.clear();
    link->FillMenu(&menu, 150, 50, 26);
    MenuAction(&menu, QStringLiteral("View link"))->trigger();
    MenuAction(&menu, QStringLiteral("Drop link"))->trigger();
    MenuAction(&menu, QStringLiteral("Set link color..."))->trigger();
    // Return does the same as the View link command, hence link appears twice in edited.
    int key = Qt::Key_Return;
    link->KeyDown(key, Qt::NoModifier);
    EXPECT_EQ(edited, QList<TvQDFloatObject *>({link, link}));
    // Dropping only asks: the link stays until the box's links are rebuilt.
    EXPECT_EQ(dropped, QList<TvQDFloatObject *>({link}));
    EXPECT_TRUE(d.wa.Links.contains(link));
    EXPECT_EQ(link->Color(), TColor(0x0000ff));
}

TEST(DesignerLinks, FreedBoxesAndLinksLeaveNoDanglingEnds)
{
    Diagram d;
    PlacedTable *a = d.Box(QStringLiteral("a"), 0, 0);
    PlacedTable *b = d.Box(QStringLiteral("b"), 300, 0);
    TvQDLink *link = d.Link(a, b, QStringLiteral("fk"));
    // The helper entered the box in Tables by hand, so it is taken out by hand before it is
    // deleted.
    d.wa.Tables.removeAll(b);
    delete b;
    // The box clears the pointer in the links attached to it as it goes; the link itself lives on
    // with one end open.
    EXPECT_EQ(link->ToTable, nullptr);
    // The missing table gives an empty name, which leaves two spaces after the arrow.
    EXPECT_EQ(link->GetHint(), QStringLiteral("fk - a (`a_id`) ->  (`id`)"));
    // Both steps have to cope with an open end. The old route is dropped, so no line is left
    // pointing to where the box was.
    link->ChooseSides();
    link->BuildRoute();
    EXPECT_TRUE(link->Points.isEmpty());
    d.wa.Links.removeAll(link);
    delete link;
    EXPECT_EQ(EndsOf(a, link), 0);
}

// Paints each shape with and without its link and takes the pixels that differ as what the link
// painted. Each of them must lie in the region the link reports at that zoom.
TEST(DesignerLinks, TheRegionALinkRepaintsHoldsEveryPixelItPainted)
{
    // A link that goes (with a dropped table) or moves repaints only its region: a pixel it painted
    // outside the region stays on the screen, at whatever zoom.
    const struct {
        const char *what;
        QRect a, b;
        bool self;
    } shapes[] = {
        {"side by side, second lower", {40, 30, 100, 100}, {340, 70, 100, 100}, false},
        {"one above the other", {40, 30, 100, 100}, {40, 330, 100, 100}, false},
        {"L leaving downwards", {40, 30, 100, 100}, {340, 330, 100, 100}, false},
        {"to its own box", {40, 130, 100, 100}, {}, true},
    };
    const int zooms[] = {10, 25, 33, 49, 50, 67, 75, 100, 150, 300};
    for (const auto &c : shapes) {
        Diagram d;
        // The comparison covers what fits in this window. At 300 % the second box at x 340 starts
        // at 1020, so just a part of that link is compared.
        d.wa.resize(900, 700);
        d.wa.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.wa));
        PlacedTable *a = d.Box(QStringLiteral("a"), c.a.x(), c.a.y(), c.a.width(), c.a.height());
        PlacedTable *b = c.self ? a : d.Box(QStringLiteral("b"), c.b.x(), c.b.y(), c.b.width(), c.b.height());
        TvQDLink *link = d.Link(a, b);
        for (const int zoom : zooms) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(zoom) + " %");
            d.wa.SetZoom(zoom);
            // Asked for after SetZoom, as the region is compared with pixels of the window and
            // these change with the zoom.
            const QRegion region = link->GetRegion();
            const QImage with = d.wa.viewport()->grab().toImage();
            // The link leaves the list but is not deleted, so the boxes stay as they are and the
            // two pictures differ by the link alone. It is put back for the next zoom.
            d.wa.Links.removeAll(link);
            const QImage without = d.wa.viewport()->grab().toImage();
            d.wa.Links << link;
            // The loops read both pictures by the size of the first, so the sizes have to agree.
            ASSERT_EQ(with.size(), without.size());
            int painted = 0;
            QStringList outside;
            for (int y = 0; y < with.height(); ++y)
                for (int x = 0; x < with.width(); ++x)
                    if (with.pixel(x, y) != without.pixel(x, y)) {
                        ++painted;
                        // Five positions are enough to find the fault and keep the message short.
                        if (!region.contains(QPoint(x, y)) && outside.size() < 5)
                            outside << QStringLiteral("(%1, %2)").arg(x).arg(y);
                    }
            // Without a painted pixel the check on the region would pass with nothing tested.
            EXPECT_GT(painted, 0) << "the link shows";
            EXPECT_TRUE(outside.isEmpty()) << "painted outside its region: " << outside.join(QLatin1Char(' ')).toStdString();
        }
    }
}

TEST(DesignerLinks, KeySymbolPointsAwayFromTheBox)
{
    // The bow (local x 10..16) lies beyond the shaft, away from the side's box.
    const QPoint origin(1000, 1000);
    const struct {
        quint8 side;
        QPoint away;
    } cases[] = {{vqd::sideRight, {1, 0}}, {vqd::sideLeft, {-1, 0}}, {vqd::sideTop, {0, -1}}, {vqd::sideBottom, {0, 1}}};
    for (const auto &c : cases) {
        // The symbol is an outline of 16 points that begins at the link's end and is turned to
        // suit the side.
        const QList<QPoint> key = TvQDLink::KeySymbolAt(origin, c.side);
        ASSERT_EQ(key.size(), 16);
        EXPECT_EQ(key.first(), origin);
        const QPoint bow = key.at(7) - origin; // local (16, 4)
        // The product with the away direction measures how far the bow reaches from the box. On
        // the right side the local (16, 4) gives 16 * 1, and on the top side the upward 16 is -16
        // * -1, so 16 is expected for each side.
        EXPECT_EQ(bow.x() * c.away.x() + bow.y() * c.away.y(), 16) << int(c.side);
        const QRect r = TvQDLink::KeySymbolRect(origin, c.side);
        for (const QPoint &p : key)
            EXPECT_TRUE(r.contains(p)) << int(c.side);
        // The rectangle is 18 by 12 or turned to 12 by 18; comparing the area covers both.
        EXPECT_EQ(r.width() * r.height(), 18 * 12);
    }
}

// A box needs a work area as its parent, and the constructor refuses any other object with an
// exception.
TEST(DesignerTables, CreatedOnAWorkAreaOnly)
{
    QObject notAWorkArea;
    try {
        TvQDTable box(&notAWorkArea);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid parent for table object!"));
    }
}

// The caption and the rows of a box fill different menus. Some commands are run as well, to see
// that they reach the owner's handlers.
TEST(DesignerTables, MenusInOrderAndThePrimaryKeyCommand)
{
    Diagram d;
    PlacedTable *a = d.Box(QStringLiteral("a"), 0, 0, 200, 150);
    QMenu menu;
    a->FillMenu(&menu, 50, 5, vqd::htCaption);
    EXPECT_EQ(MenuTexts(&menu), QStringList({"Close table", "Refresh table", "-", "New table", "Edit table",
                                             "Drop table", "-", "Create link"}));
    EXPECT_EQ(MenuAction(&menu, QStringLiteral("Close table"))->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(MenuAction(&menu, QStringLiteral("Refresh table"))->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(MenuAction(&menu, QStringLiteral("Drop table"))->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    EXPECT_EQ(menu.defaultAction(), MenuAction(&menu, QStringLiteral("Edit table")));
    // New table and Create link run the diagram's commands: each asks the owner.
    int tablesAsked = 0;
    QList<QPair<TvQDTable *, TvQDTable *>> linksAsked;
    d.wa.OnCreateTable = [&](QObject *, QString &, bool &) { ++tablesAsked; };
    d.wa.OnCreateLink = [&](QObject *, QString &, TvQDTable *pk, TvQDTable *fk, QString &, QString &, bool &) {
        linksAsked.append(qMakePair(pk, fk));
    };
    // Create link starts from the selected box. With no other target set, that box stands at both
    // ends, so the owner is asked about a and a.
    d.wa.Selection = {a};
    MenuAction(&menu, QStringLiteral("New table"))->trigger();
    MenuAction(&menu, QStringLiteral("Create link"))->trigger();
    EXPECT_EQ(tablesAsked, 1);
    ASSERT_EQ(linksAsked.size(), 1);
    EXPECT_EQ(linksAsked.at(0).first, a);
    EXPECT_EQ(linksAsked.at(0).second, a);
    // Takes back the selection and the target used by the link command, so the rows menu starts
    // without them.
    d.wa.Selection.clear();
    d.wa.LinkTarget = nullptr;

    menu.clear();
    a->FillMenu(&menu, 50, 60, vqd::htRows);
    EXPECT_EQ(MenuTexts(&menu), QStringList({"Add field", "Edit field", "Drop field(s)", "-",
                                             "Set selected fields as primary key", "-", "Visible"}));
    EXPECT_EQ(MenuAction(&menu, QStringLiteral("Drop field(s)"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));

    struct Call {
        TvQDTable *pk, *fk;
        QString name;
    };
    QList<Call> calls;
    // The handler reads this variable at the time of the call, so the same action is first refused
    // and then accepted.
    bool answer = false;
    d.wa.OnSetPrimaryKey = [&](QObject *, QString &name, TvQDTable *pk, TvQDTable *fk, QString &, QString &,
                               bool &created) {
        calls << Call{pk, fk, name};
        created = answer;
    };
    // Earlier steps may have counted already, so the check is on the difference: none after a
    // refusal, one after an acceptance.
    const int reloads = d.schema.ReloadCount(QStringLiteral("a"));
    QAction *pk = MenuAction(&menu, QStringLiteral("Set selected fields as primary key"));
    pk->trigger();
    EXPECT_EQ(d.schema.ReloadCount(QStringLiteral("a")), reloads);
    answer = true;
    pk->trigger();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(0).pk, a);
    // The handler has the same form as the one for links, but a primary key has no second table.
    EXPECT_EQ(calls.at(0).fk, nullptr);
    EXPECT_TRUE(calls.at(0).name.isEmpty());
    // Accepted: the box refreshes from the schema.
    EXPECT_EQ(d.schema.ReloadCount(QStringLiteral("a")), reloads + 1);
}

// A changed display mode changes the height of a box and so the route of its links. The rebuild is
// queued outside an update block and left out inside one.
TEST(DesignerTables, DisplayModesQueueLinkRebuildsOutsideUpdates)
{
    Diagram d;
    PlacedTable *boxes[] = {d.Box(QStringLiteral("a"), 0, 0), d.Box(QStringLiteral("b"), 300, 0),
                            d.Box(QStringLiteral("c"), 0, 300)};
    // The key is added when the boxes exist already, so LoadTableLinks has to be called to make
    // the link from it.
    d.schema.AddForeignKey(QStringLiteral("a"), {QStringLiteral("fk_ab"), {QStringLiteral("id")}, QStringLiteral("b"),
                                                 {QStringLiteral("id")}, {}, {}});
    d.wa.LoadTableLinks(boxes[0]);
    ASSERT_EQ(d.wa.Links.size(), 1);
    // A copy of the route, because the rebuild makes new link objects and the old one cannot be
    // asked afterwards.
    const Pts before = d.wa.FindLink(QStringLiteral("a"), QStringLiteral("b"))->Points;
    d.wa.BeginUpdate();
    for (PlacedTable *box : boxes)
        box->SetDisplayMode(0);
    d.wa.EndUpdate();
    // Gives a rebuild queued by mistake the chance to run; without this the empty list would prove
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.wa.Reloaded.isEmpty());

    // Outside updates the rebuild is queued, runs once the call has returned, and makes the box's
    // links again from the schema, routed to its new height.
    boxes[0]->SetDisplayMode(1);
    // Still empty straight after the call, which shows that the rebuild does not run inside
    // SetDisplayMode.
    EXPECT_TRUE(d.wa.Reloaded.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(d.wa.Reloaded, QList<TvQDTable *>({boxes[0]}));
    ASSERT_EQ(d.wa.Links.size(), 1);
    // Looked up anew, as the rebuild replaced the link.
    TvQDLink *link = d.wa.FindLink(QStringLiteral("a"), QStringLiteral("b"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Name(), QStringLiteral("fk_ab"));
    EXPECT_NE(link->Points, before);
    // b was set to mode 0 inside the update block and is now as high as its caption. Its top is at
    // 0, so the middle of its side is half the caption height.
    EXPECT_EQ(link->Points.last().y(), boxes[1]->CaptionHeight() / 2);

    // A box closed before its queued rebuild runs is not touched.
    d.wa.Reloaded.clear();
    boxes[2]->Refresh();
    // The rebuild queued by Refresh is still waiting when the box closes. It has to notice that
    // the box is gone, or it would work on an object no longer on the diagram.
    d.wa.CloseObject(boxes[2]);
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.wa.Reloaded.isEmpty());
}
