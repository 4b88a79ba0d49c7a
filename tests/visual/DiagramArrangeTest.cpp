// Automatic arrangement: the engine on plain boxes (grouping, the grid, packing, the unlinked
// tables), its cells against a plain rendering of the relaxation on random graphs, abort, and the
// work area's command with its fitting zoom.
#include "tests/visual/DesignerTestObjects.h"

#include "visual/designer/VQDArrange.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDTable.h"

#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

struct FakeBox : IvArrBox {
    int l = 0, t = 0, w = 100, h = 80;
    FakeBox(int W = 100, int H = 80) : w(W), h(H) {}
    int Left() const override { return l; }
    int Top() const override { return t; }
    int Width() const override { return w; }
    int Height() const override { return h; }
    void SetLeft(int X) override { l = X; }
    void SetTop(int Y) override { t = Y; }
};

struct Graph {
    std::vector<std::unique_ptr<FakeBox>> boxes;
    QList<TvArrLink> links;
    explicit Graph(int N, int W = 100, int H = 80)
    {
        for (int i = 0; i < N; ++i)
            boxes.push_back(std::make_unique<FakeBox>(W, H));
    }
    void Link(int A, int B) { links.append(TvArrLink{boxes[size_t(A)].get(), boxes[size_t(B)].get()}); }
    QList<IvArrBox *> List() const
    {
        QList<IvArrBox *> list;
        for (const auto &b : boxes)
            list.append(b.get());
        return list;
    }
    QPoint At(int I) const { return {boxes[size_t(I)]->l, boxes[size_t(I)]->t}; }
    QRect Arrange()
    {
        TvQDArrange engine(List(), links);
        QRect r(-1, -1, -1, -1);
        engine.Execute(r);
        return r;
    }
};

// The relaxation exactly as written, with nothing cached or skipped: every pass over every pair,
// occupancy by search, empty lines closed one at a time.
struct PlainNode {
    int col = 0, row = 0;
    double fx = 0, fy = 0;
    std::vector<int> linked;
};

bool PlainMove(std::vector<PlainNode> &Nodes, int I, int DC, int DR, bool &Changed)
{
    const int col = Nodes[size_t(I)].col + DC, row = Nodes[size_t(I)].row + DR;
    for (size_t j = 0; j < Nodes.size(); ++j)
        if (Nodes[j].col == col && Nodes[j].row == row) {
            const auto &l = Nodes[size_t(I)].linked;
            if (std::find(l.begin(), l.end(), int(j)) != l.end())
                Changed = true;
            return false;
        }
    Nodes[size_t(I)].col = col;
    Nodes[size_t(I)].row = row;
    Changed = true;
    return true;
}

bool PlainRelax(std::vector<PlainNode> &Nodes)
{
    for (auto &n : Nodes)
        n.fx = n.fy = 0;
    bool result = false;
    for (size_t i = 0; i < Nodes.size(); ++i) {
        PlainNode &me = Nodes[i];
        for (size_t j = 0; j < Nodes.size(); ++j) {
            if (j == i)
                continue;
            const int dx = Nodes[j].col - me.col, dy = Nodes[j].row - me.row;
            if (dx == 0 && dy == 0)
                continue;
            double fx, fy;
            if (dx == 0) {
                fx = 0;
                fy = 1000.0 / dy;
            } else {
                const double c = 1 / (double(dy * dy) / double(dx * dx) + 1);
                fx = 1000.0 * c / dx;
                fy = dy != 0 ? 1000.0 * (1 - c) / dy : 0;
            }
            if (std::find(me.linked.begin(), me.linked.end(), int(j)) != me.linked.end()) {
                fx = fx * dx * dx;
                fy = fy * dy * dy;
            } else {
                fx = -fx;
                fy = -fy;
            }
            me.fx += fx;
            me.fy += fy;
        }
        bool flag = false;
        if (me.fx >= 1.0)
            PlainMove(Nodes, int(i), 1, 0, flag);
        else if (me.fx <= -1.0)
            PlainMove(Nodes, int(i), -1, 0, flag);
        if (!flag && me.fy == 0 && me.fx != 0)
            me.fy = 1.0;
        else if (flag)
            result = true;
        if (me.fy >= 1.0)
            PlainMove(Nodes, int(i), 0, 1, result);
        else if (me.fy <= -1.0)
            PlainMove(Nodes, int(i), 0, -1, result);
    }
    return result;
}

void PlainClose(std::vector<PlainNode> &Nodes, bool Cols)
{
    auto get = [Cols](PlainNode &n) -> int & { return Cols ? n.col : n.row; };
    int lo = 0, hi = 0;
    for (auto &n : Nodes) {
        lo = std::min(lo, get(n));
        hi = std::max(hi, get(n));
    }
    for (int c = lo; c <= hi;) {
        bool used = false;
        for (auto &n : Nodes)
            used = used || get(n) == c;
        if (used) {
            ++c;
            continue;
        }
        for (auto &n : Nodes)
            if (get(n) > c)
                --get(n);
        --hi;
    }
}

// The group's members as plain nodes at their current cells.
std::vector<PlainNode> PlainNodes(TvArrGroup &Group)
{
    std::vector<PlainNode> nodes(size_t(Group.Members.Count()));
    for (int k = 0; k < Group.Members.Count(); ++k) {
        TvArrTable *node = Group.Members.GetItem(k);
        nodes[size_t(k)].col = node->Col;
        nodes[size_t(k)].row = node->Row;
        for (int l = 0; l < node->LinkedCount(); ++l)
            for (int m = 0; m < Group.Members.Count(); ++m)
                if (Group.Members.GetItem(m) == node->GetLinked(l))
                    nodes[size_t(k)].linked.push_back(m);
    }
    return nodes;
}

// The group's cells by the plain rendering, from its members' order and links.
std::vector<QPoint> PlainCells(TvArrGroup &Group)
{
    std::vector<PlainNode> nodes = PlainNodes(Group);
    for (size_t k = 0; k < nodes.size(); ++k) {
        nodes[k].col = int(k);
        nodes[k].row = 0;
    }
    for (int pass = 0; pass < TvArrGroup::MaxPasses && PlainRelax(nodes); ++pass) {
    }
    PlainClose(nodes, true);
    PlainClose(nodes, false);
    std::vector<QPoint> cells;
    for (auto &n : nodes)
        cells.emplace_back(n.col, n.row);
    return cells;
}

} // namespace

TEST(DiagramArrange, SmallLayoutsLandOnTheKnownPlaces)
{
    {
        SCOPED_TRACE("two linked tables");
        Graph g(2);
        g.Link(0, 1);
        EXPECT_EQ(g.Arrange(), QRect(0, 0, 600, 300));
        std::set<int> lefts{g.At(0).x(), g.At(1).x()};
        EXPECT_EQ(lefts, (std::set<int>{0, 300}));
        EXPECT_EQ(g.At(0).y(), 0);
        EXPECT_EQ(g.At(1).y(), 0);
    }
    {
        SCOPED_TRACE("two unlinked tables");
        Graph g(2);
        EXPECT_EQ(g.Arrange(), QRect(0, 0, 100, 180));
        EXPECT_EQ(g.At(0), QPoint(0, 0));
        EXPECT_EQ(g.At(1), QPoint(0, 100));
    }
    {
        SCOPED_TRACE("a linked pair, then two unlinked tables");
        Graph g(4);
        g.Link(0, 1);
        EXPECT_EQ(g.Arrange(), QRect(0, 0, 600, 480));
        EXPECT_EQ(std::min(g.At(0).x(), g.At(1).x()), 0);
        EXPECT_EQ(g.At(0).y(), 0);
        EXPECT_EQ(g.At(2), QPoint(0, 300)) << "from the point the group left";
        EXPECT_EQ(g.At(3), QPoint(0, 400));
    }
    {
        SCOPED_TRACE("boxes wider than a cell");
        Graph g(2, 400, 80);
        g.Link(0, 1);
        g.Arrange();
        EXPECT_EQ(std::abs(g.At(0).x() - g.At(1).x()), 300) << "overlapping by 100";
    }
}

TEST(DiagramArrange, AChainLeavesNoEmptyColumnOrRow)
{
    Graph g(3);
    g.Link(0, 1);
    g.Link(1, 2);
    const QRect r = g.Arrange();
    std::set<int> cols, rows;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(g.At(i).x() % 300, 0);
        ASSERT_EQ(g.At(i).y() % 300, 0);
        cols.insert(g.At(i).x() / 300);
        rows.insert(g.At(i).y() / 300);
    }
    EXPECT_EQ(*cols.begin(), 0);
    EXPECT_EQ(*rows.begin(), 0);
    EXPECT_EQ(*cols.rbegin(), int(cols.size()) - 1);
    EXPECT_EQ(*rows.rbegin(), int(rows.size()) - 1);
    EXPECT_EQ(r, QRect(0, 0, int(cols.size()) * 300, int(rows.size()) * 300));
}

TEST(DiagramArrange, GroupsAreConnectedSetsAndTheUnlinkedComeFirst)
{
    Graph g(7);
    g.Link(1, 2);
    g.Link(5, 2);
    g.Link(3, 6);
    g.Link(4, 4); // to itself: linked, alone
    TvQDArrange engine(g.List(), g.links);
    ASSERT_EQ(engine.Groups.size(), 4u);
    auto members = [&](int G) {
        std::vector<IvArrBox *> list;
        for (int k = 0; k < engine.Groups[size_t(G)]->Members.Count(); ++k)
            list.push_back(engine.Groups[size_t(G)]->Members.GetItem(k)->Table);
        return list;
    };
    auto box = [&](int I) { return static_cast<IvArrBox *>(g.boxes[size_t(I)].get()); };
    EXPECT_TRUE(engine.Groups[0]->Isolated);
    EXPECT_EQ(members(0), (std::vector<IvArrBox *>{box(0)}));
    EXPECT_EQ(members(1), (std::vector<IvArrBox *>{box(1), box(2), box(5)}));
    EXPECT_EQ(members(2), (std::vector<IvArrBox *>{box(3), box(6)}));
    EXPECT_EQ(members(3), (std::vector<IvArrBox *>{box(4)}));
    EXPECT_EQ(engine.Groups[1]->Members.GetItem(0)->GetLinked(1), nullptr);
}

TEST(DiagramArrange, CellsMatchThePlainRelaxationOnRandomGraphs)
{
    std::mt19937 rng(4242);
    struct Shape {
        const char *name;
        int n;
    };
    for (const Shape &shape : {Shape{"chain", 60}, Shape{"star", 40}, Shape{"clique", 12}, Shape{"random", 60},
                               Shape{"random", 25}, Shape{"pair", 2}}) {
        SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(shape.n));
        Graph g(shape.n);
        const std::string kind = shape.name;
        for (int i = 1; i < shape.n; ++i) {
            if (kind == "chain" || kind == "pair")
                g.Link(i - 1, i);
            else if (kind == "star")
                g.Link(0, i);
            else if (kind == "clique")
                for (int j = 0; j < i; ++j)
                    g.Link(j, i);
            else
                g.Link(int(rng() % unsigned(i)), i); // a random tree
        }
        if (kind == "random")
            for (int extra = 0; extra < shape.n / 2; ++extra)
                g.Link(int(rng() % unsigned(shape.n)), int(rng() % unsigned(shape.n)));
        TvQDArrange engine(g.List(), g.links);
        ASSERT_EQ(engine.Groups.size(), 1u);
        TvArrGroup &group = *engine.Groups.front();
        const std::vector<QPoint> expected = PlainCells(group);
        ASSERT_TRUE(group.LayOut());
        EXPECT_EQ(group.Passes, TvArrGroup::MaxPasses) << "each runs to the limit, the repeats skipped";
        for (int k = 0; k < group.Members.Count(); ++k)
            EXPECT_EQ(QPoint(group.Members.GetItem(k)->Col, group.Members.GetItem(k)->Row), expected[size_t(k)])
                << "member " << k;
    }
}

TEST(DiagramArrange, APassWhoseForcesNearlyCancelMovesAsThePlainPass)
{
    // Cells where one member's force sums to almost nothing (a few units in the last place, or
    // exactly 0): summed in another order it would turn a sideways force into a push downwards,
    // or not.
    struct Case {
        std::vector<std::pair<int, int>> links;
        std::vector<QPoint> cells;
    };
    const Case cases[] = {
        {{{0, 1}, {0, 2}, {0, 3}, {1, 4}}, {{-2, 0}, {0, 0}, {1, -6}, {2, -1}, {4, 0}}},
        {{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 5}, {1, 6}}, {{5, 1}, {1, -1}, {6, -3}, {3, 3}, {1, 1}, {2, 1}, {5, 0}}},
        {{{0, 1}, {1, 2}, {2, 3}, {2, 4}}, {{7, 2}, {2, 0}, {-1, 0}, {3, 0}, {-2, 1}}},
        {{{0, 1}, {1, 2}}, {{0, 0}, {1, 0}, {2, 0}}}, // one row: every vertical force is 0
        // Cells further apart than single precision sums them exactly, and just close enough.
        {{{0, 1}, {1, 2}, {2, 3}}, {{-1500, 0}, {0, 3}, {1, 3}, {1700, -2}}},
        {{{0, 1}, {1, 2}, {2, 3}}, {{-1000, 0}, {0, 3}, {1, 3}, {1043, -2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cells.size());
        Graph g(int(c.cells.size()));
        for (const auto &[a, b] : c.links)
            g.Link(a, b);
        TvQDArrange engine(g.List(), g.links);
        ASSERT_EQ(engine.Groups.size(), 1u);
        TvArrGroup &group = *engine.Groups.front();
        for (int k = 0; k < group.Members.Count(); ++k) {
            ASSERT_EQ(group.Members.GetItem(k)->Table, g.boxes[size_t(k)].get()) << "members in box order";
            group.Members.GetItem(k)->Col = c.cells[size_t(k)].x();
            group.Members.GetItem(k)->Row = c.cells[size_t(k)].y();
        }
        group.Members.PlaceCells();
        std::vector<PlainNode> nodes = PlainNodes(group);
        EXPECT_EQ(group.Relax(), PlainRelax(nodes));
        for (int k = 0; k < group.Members.Count(); ++k)
            EXPECT_EQ(QPoint(group.Members.GetItem(k)->Col, group.Members.GetItem(k)->Row),
                      QPoint(nodes[size_t(k)].col, nodes[size_t(k)].row))
                << "member " << k;
    }
}

TEST(DiagramArrange, TheCellMapAgreesWithAPlainMapThroughInsertsAndRemovals)
{
    // Crowded cells around 0 and now and then one far off on either side, so that the map grows
    // left, right, up and down and must keep what it holds each time.
    std::mt19937 rng(77);
    std::vector<std::unique_ptr<TvArrTable>> nodes;
    for (int k = 0; k < 64; ++k)
        nodes.push_back(std::make_unique<TvArrTable>(nullptr, QList<TvArrLink>{}));
    TvArrCellMap cells;
    std::map<std::pair<int, int>, TvArrTable *> plain;
    const int far[] = {-700, -97, -33, -32, -31, 31, 32, 33, 95, 640};
    for (int step = 0; step < 20000; ++step) {
        int col = int(rng() % 13) - 6, row = int(rng() % 9) - 4;
        if (rng() % 50 == 0)
            col = far[rng() % std::size(far)];
        if (rng() % 50 == 0)
            row = far[rng() % std::size(far)];
        if (rng() % 3 == 0) {
            cells.Remove(col, row);
            plain.erase({col, row});
        } else {
            TvArrTable *node = nodes[rng() % nodes.size()].get();
            cells.Insert(col, row, node);
            plain[{col, row}] = node;
        }
        if (step % 997 == 0) {
            cells.Clear();
            plain.clear();
        }
        for (int c = -7; c <= 7; ++c)
            for (int r = -5; r <= 5; ++r) {
                const auto it = plain.find({c, r});
                ASSERT_EQ(cells.Value(c, r), it == plain.end() ? nullptr : it->second)
                    << "step " << step << " cell " << c << ", " << r;
            }
        if (step % 101 == 0) {
            for (const auto &[cell, node] : plain) {
                ASSERT_EQ(cells.Value(cell.first, cell.second), node)
                    << "step " << step << " cell " << cell.first << ", " << cell.second;
            }
        }
    }
    EXPECT_EQ(cells.Value(100000, -100000), nullptr) << "a cell far outside every tile";
}

TEST(DiagramArrange, AbortLeavesEveryBoxWhereItWas)
{
    Graph g(6);
    for (int i = 1; i < 5; ++i)
        g.Link(i - 1, i);
    for (int i = 0; i < 6; ++i)
        g.boxes[size_t(i)]->SetLeft(17 * i + 3);
    TvQDArrange engine(g.List(), g.links);
    int calls = 0;
    engine.OnProgress = [&](int, int, bool &Abort) { Abort = ++calls == 1; };
    QRect r(1, 2, 3, 4);
    EXPECT_FALSE(engine.Execute(r));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r, QRect(1, 2, 3, 4));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(g.At(i), QPoint(17 * i + 3, 0));
}

namespace {

struct Sheet {
    TvQDMemorySchema schema;
    ShownWorkArea shown;
    TvQDWorkArea &wa = *shown;
    Sheet(int W, int H) : shown(W, H) { wa.SetDatabase(&schema); }
    TvQDTable *Add(const QString &Name, const QString &Ref = QString())
    {
        schema.AddTable(Name, {{QStringLiteral("id"), QStringLiteral("int(11)"), true}});
        if (!Ref.isEmpty()) {
            TvQDSchemaForeignKey k;
            k.Name = QStringLiteral("fk_") + Name;
            k.Fields = QStringList{QStringLiteral("id")};
            k.ReferenceTable = Ref;
            k.ReferenceFields = QStringList{QStringLiteral("id")};
            schema.AddForeignKey(Name, k);
        }
        return wa.AddTable(Name);
    }
};

} // namespace

TEST(DiagramArrange, TheWorkAreaArrangesAndZoomsToFit)
{
    struct Case {
        const char *what;
        QSize client;
        int zoom;
    };
    // Two linked tables cover 600 x 300.
    for (const Case &c : {Case{"fits at 16 %", {100, 100}, 16}, Case{"below 10 %", {40, 40}, 10},
                          Case{"above 100 %", {1000, 800}, 100}}) {
        SCOPED_TRACE(c.what);
        Sheet s(c.client.width() + 20, c.client.height() + 20);
        s.wa.viewport()->resize(c.client);
        TvQDTable *a = s.Add(QStringLiteral("a"));
        TvQDTable *b = s.Add(QStringLiteral("b"), QStringLiteral("a"));
        ASSERT_EQ(s.wa.Links.size(), 1);
        s.wa.SetZoom(250);
        s.wa.Arrange();
        EXPECT_FALSE(s.wa.Updating());
        EXPECT_EQ(std::set<int>({a->Left(), b->Left()}), (std::set<int>{0, 300}));
        EXPECT_EQ(a->Top(), 0);
        EXPECT_EQ(s.wa.Zoom(), c.zoom);
        EXPECT_EQ(s.wa.DiagramWidth(), 300 + (a->Left() == 300 ? a->Width() : b->Width()))
            << "the extent follows the boxes";
    }
}

TEST(DiagramArrange, ABoxRemovedWhileTheArrangementRunsIsLeftAloneAndTheRestArePlaced)
{
    // Long enough a layout that pending events run between its passes; one of them removes a box.
    Sheet s(800, 600);
    const int count = 300;
    std::vector<TvQDTable *> boxes;
    for (int i = 0; i < count; ++i)
        boxes.push_back(s.Add(QStringLiteral("t%1").arg(i), i ? QStringLiteral("t%1").arg(i / 2) : QString()));
    for (TvQDTable *box : boxes)
        box->SetLeft(7);
    TvQDTable *gone = boxes[size_t(count / 2)];
    bool removed = false;
    QTimer::singleShot(0, &s.wa, [&] {
        s.wa.RemoveTable(gone);
        removed = true;
    });
    s.wa.Arrange();
    ASSERT_TRUE(removed) << "the arrangement let pending events run";
    EXPECT_FALSE(s.wa.Tables.contains(gone));
    EXPECT_EQ(s.wa.Tables.size(), count - 1);
    std::set<std::pair<int, int>> cells;
    for (TvQDPlotObject *box : std::as_const(s.wa.Tables)) {
        EXPECT_EQ(box->Left() % TvArrGroup::CellSize, 0) << qPrintable(box->Name());
        EXPECT_EQ(box->Top() % TvArrGroup::CellSize, 0) << qPrintable(box->Name());
        cells.insert({box->Left(), box->Top()});
    }
    EXPECT_EQ(int(cells.size()), count - 1) << "every box placed in a cell of its own";
}

TEST(DiagramArrange, OneTableOrNoneMovesNothing)
{
    Sheet s(300, 300);
    s.wa.SetZoom(40);
    s.wa.Arrange();
    EXPECT_EQ(s.wa.Zoom(), 40);
    TvQDTable *a = s.Add(QStringLiteral("a"));
    a->SetLeft(500);
    a->SetTop(70);
    s.wa.Arrange();
    EXPECT_EQ(a->GetBounds().topLeft(), QPoint(500, 70));
    EXPECT_EQ(s.wa.Zoom(), 100);
    EXPECT_EQ(s.wa.DiagramWidth(), 500 + a->Width());
    EXPECT_EQ(s.wa.DiagramHeight(), 70 + a->GetHeight());
}

TEST(DiagramArrange, TheViewAfterArrangingShowsBoxesAtEveryZoom)
{
    // A long chain arranges into a diagram far larger than the window; wherever the view was
    // before, the window afterwards shows boxes, with bars that match the new extent and zoom.
    struct Case {
        const char *what;
        int count;
        QPoint scrolledTo;
    };
    for (const Case &c : {Case{"chain of 400, view at the origin", 400, {0, 0}},
                          Case{"chain of 400, view far right and down", 400, {60000, 60000}},
                          Case{"chain of 60, view far right", 60, {9000, 0}}}) {
        SCOPED_TRACE(c.what);
        Sheet s(500, 400);
        for (int i = 0; i < c.count; ++i)
            s.Add(QStringLiteral("t%1").arg(i), i ? QStringLiteral("t%1").arg(i - 1) : QString());
        s.wa.SetDiagramWidth(std::max(s.wa.DiagramWidth(), c.scrolledTo.x() + 1000));
        s.wa.SetDiagramHeight(std::max(s.wa.DiagramHeight(), c.scrolledTo.y() + 1000));
        s.wa.SetScrollPosition(Qt::Horizontal, c.scrolledTo.x());
        s.wa.SetScrollPosition(Qt::Vertical, c.scrolledTo.y());
        s.wa.Arrange();
        for (int zoom : {0, 10, 25, 50, 100, 300}) {
            SCOPED_TRACE(zoom ? zoom : s.wa.Zoom());
            if (zoom)
                s.wa.SetZoom(zoom);
            const QSize client = s.wa.viewport()->size();
            const int pageX = client.width() * 100 / s.wa.Zoom();
            const int pageY = client.height() * 100 / s.wa.Zoom();
            EXPECT_EQ(s.wa.horizontalScrollBar()->maximum(), std::max(0, s.wa.DiagramWidth() - pageX));
            EXPECT_EQ(s.wa.verticalScrollBar()->maximum(), std::max(0, s.wa.DiagramHeight() - pageY));
            QPoint corners[2] = {QPoint(0, 0), QPoint(client.width(), client.height())};
            s.wa.ClientToDiagram(corners, 2);
            const QRect seen(corners[0], corners[1]);
            int shown = 0;
            for (TvQDPlotObject *box : std::as_const(s.wa.Tables))
                shown += seen.intersects(box->GetBounds()) ? 1 : 0;
            EXPECT_GT(shown, 0) << "the window shows " << seen.x() << "," << seen.y() << " " << seen.width() << "x"
                                << seen.height() << " of " << s.wa.DiagramWidth() << "x" << s.wa.DiagramHeight();
        }
    }
}
