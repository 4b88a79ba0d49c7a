// The diagram's contents and editing commands on a schema held in memory: where new boxes go,
// the align and spacing commands, the link command, link colours, table names by the server's
// case rule, and the events' defaults without handlers.
#include "tests/visual/DesignerTestObjects.h"

#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDTable.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// A work area on a schema in memory, fresh for each test or case. Table() and Key() write to the
// schema only; boxes and links appear when the work area adds a table. The schema is declared
// first so that it is destroyed last, after the work area that was given its address.
struct Sheet {
    TvQDMemorySchema schema;
    ShownWorkArea shown;
    // Bound to what shown holds, so it has to be declared after it.
    TvQDWorkArea &wa = *shown;

    Sheet() { wa.SetDatabase(&schema); }

    // Every table gets the same two columns, so that Key() can point ref_id of one table at id of
    // another.
    void Table(const QString &Name)
    {
        schema.AddTable(Name, {{QStringLiteral("id"), QStringLiteral("int(11)"), true},
                               {QStringLiteral("ref_id"), QStringLiteral("int(11)"), false}});
    }
    // The referenced table need not exist yet. Call this before the box of Table is added, as the
    // tests here do, for the link to appear with the box.
    void Key(const QString &Table, const QString &Name, const QString &Ref, bool OtherDb = false)
    {
        TvQDSchemaForeignKey k;
        k.Name = Name;
        k.Fields = QStringList{QStringLiteral("ref_id")};
        k.ReferenceTable = Ref;
        k.ReferenceFields = QStringList{QStringLiteral("id")};
        k.ForeignDatabase = OtherDb;
        schema.AddForeignKey(Table, k);
    }
    // Sets position and size after AddTable, overriding the automatic placement, so that tests can
    // calculate with known edges. The name must not be in the diagram yet: AddTable returns
    // nullptr for a box already there, and the result is used unchecked.
    TvQDTable *Put(const QString &Name, int L, int T, int W, int H = 80)
    {
        Table(Name);
        TvQDTable *box = wa.AddTable(Name);
        box->SetLeft(L);
        box->SetTop(T);
        box->SetWidth(W);
        box->SetHeight(H);
        return box;
    }
};

} // namespace

TEST(DesignerCommands, NewBoxesGoRightOfTheBoxesTheyWouldCover)
{
    Sheet s;
    TvQDTable *first = s.Put(QStringLiteral("first"), 0, 0, 200);
    ASSERT_EQ(first->Left(), 0);
    s.Table(QStringLiteral("second"));
    TvQDTable *second = s.wa.AddTable(QStringLiteral("second"));
    ASSERT_NE(second, nullptr);
    // The right edge of the first box, 0 + 200, plus a gap of 10.
    EXPECT_EQ(second->Left(), 210);
    EXPECT_EQ(second->Top(), 20);
    EXPECT_EQ(s.wa.Tables.first(), second) << "on top";
    EXPECT_EQ(s.wa.Selection, QList<TvQDPlotObject *>({second})) << "alone in the selection";
    // A third passes both.
    s.Table(QStringLiteral("third"));
    TvQDTable *third = s.wa.AddTable(QStringLiteral("third"));
    // Calculated from the second box because the test never set that box's width.
    EXPECT_EQ(third->Left(), second->Left() + second->Width() + 10);
    EXPECT_EQ(third->Top(), 20);
}

TEST(DesignerCommands, PlacementPassesTheFirstOverlappedBoxInDrawingOrder)
{
    // Two boxes overlap the place; which is passed first decides where the new box lands.
    struct Case {
        QString front;
        int expected;
    };
    // The boxes are 100 and 95 wide from the same corner. With "narrow" in front the new box moves
    // to 95 + 10 = 105, which already clears the right edge of "wide" at 100, so it stays there.
    // With "wide" in front it moves to 100 + 10 = 110 and clears both.
    for (const Case &c : {Case{QStringLiteral("narrow"), 105}, Case{QStringLiteral("wide"), 110}}) {
        SCOPED_TRACE(c.front.toStdString());
        Sheet s;
        TvQDTable *wide = s.Put(QStringLiteral("wide"), 0, 0, 100);
        TvQDTable *narrow = s.Put(QStringLiteral("narrow"), 0, 0, 95);
        // New boxes come in on top, so the order is set explicitly for both cases.
        s.wa.BringToFront(c.front == QStringLiteral("wide") ? wide : narrow);
        s.Table(QStringLiteral("new"));
        TvQDTable *box = s.wa.AddTable(QStringLiteral("new"));
        EXPECT_EQ(box->Left(), c.expected);
        EXPECT_EQ(box->Top(), 20);
    }
}

TEST(DesignerCommands, AlignSelectionToTheFirstSelected)
{
    struct Case {
        int kind;
        QPoint expected;
    };
    // The reference: left 50, top 40, 100 x 120; the other box 60 x 80 at (300, 300).
    const Case cases[] = {{0, {50, 300}}, {1, {90, 300}}, {2, {300, 40}},
                          {3, {300, 80}}, {4, {70, 300}}, {5, {300, 60}}, {6, {300, 300}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        Sheet s;
        TvQDTable *ref = s.Put(QStringLiteral("ref"), 50, 40, 100, 120);
        TvQDTable *other = s.Put(QStringLiteral("other"), 300, 300, 60, 80);
        // The expected points for right edges and centres hold only if the box really took this
        // width.
        ASSERT_EQ(other->Width(), 60);
        s.wa.ClearSelection();
        // The order counts: the first entry is the reference, which must stay where it is.
        s.wa.Selection = {ref, other};
        s.wa.AlignSelection(c.kind);
        EXPECT_EQ(QPoint(other->Left(), other->Top()), c.expected);
        EXPECT_EQ(QPoint(ref->Left(), ref->Top()), QPoint(50, 40));
        // No update may be left open, not even after the kind that does nothing.
        EXPECT_FALSE(s.wa.Updating());
    }
}

// Boxes are ordered by position, not by selection. Across, the left edges 0, 10 and 100 belong to
// b, c and a, so c moves to the middle at 50 while the outer two stay. Down, the tops are 0, 100
// and 300, and b moves to 150.
TEST(DesignerCommands, SpaceEquallyEvensTheEdges)
{
    Sheet s;
    TvQDTable *a = s.Put(QStringLiteral("a"), 100, 0, 80);
    TvQDTable *b = s.Put(QStringLiteral("b"), 0, 100, 80);
    TvQDTable *c = s.Put(QStringLiteral("c"), 10, 300, 80);
    s.wa.Selection = {a, b, c};
    s.wa.SpaceEqually(0);
    EXPECT_EQ(a->Left(), 100);
    EXPECT_EQ(b->Left(), 0);
    EXPECT_EQ(c->Left(), 50);
    s.wa.SpaceEqually(1);
    EXPECT_EQ(a->Top(), 0);
    EXPECT_EQ(b->Top(), 150);
    EXPECT_EQ(c->Top(), 300);
    // Two boxes: nothing moves.
    s.wa.Selection = {a, c};
    // With no box between the outer two there is nothing to even out, so the uneven positions from
    // before must remain.
    s.wa.SpaceEqually(0);
    EXPECT_EQ(a->Left(), 100);
    EXPECT_EQ(c->Left(), 50);
}

TEST(DesignerCommands, CreateLinkWithoutADragLinksTheBoxToItself)
{
    Sheet s;
    TvQDTable *a = s.Put(QStringLiteral("a"), 0, 0, 100);
    // Put() leaves its box selected, and the first call has to run without a selection.
    s.wa.ClearSelection();
    int asked = 0;
    // The handler decides: it fills in the name and sets Created for the link to be made. With no
    // drag, both ends arrive as the one selected box.
    s.wa.OnCreateLink = [&](QObject *, QString &Name, TvQDTable *Pk, TvQDTable *Fk, QString &, QString &,
                            bool &Created) {
        ++asked;
        EXPECT_EQ(Pk, a);
        EXPECT_EQ(Fk, a);
        Name = QStringLiteral("self");
        Created = true;
    };
    s.wa.CreateLink();
    EXPECT_EQ(asked, 0) << "needs one selected box";
    s.wa.Selection = {a};
    s.wa.CreateLink();
    EXPECT_EQ(asked, 1);
    // Shows that the link was really added, not just that the handler was asked.
    EXPECT_NE(s.wa.FindLink(QStringLiteral("a"), QStringLiteral("a")), nullptr);
}

TEST(DesignerCommands, CreateTableAsksTheOwnerForAName)
{
    Sheet s;
    // The table is in the schema beforehand, because the handler supplies only a name.
    s.Table(QStringLiteral("made"));
    s.wa.CreateTable();
    EXPECT_EQ(s.wa.ObjectCount(), 0) << "without a handler nothing is made";
    // The name arrives empty; the one written here becomes the name of the new box.
    s.wa.OnCreateTable = [](QObject *, QString &Name, bool &Created) {
        EXPECT_TRUE(Name.isEmpty());
        Name = QStringLiteral("made");
        Created = true;
    };
    s.wa.CreateTable();
    ASSERT_EQ(s.wa.ObjectCount(), 1);
    EXPECT_EQ(s.wa.GetObject(0)->Name(), QStringLiteral("made"));
}

TEST(DesignerCommands, SetLinkColorRecoloursOnlyDefaultLinks)
{
    Sheet s;
    TvQDTable *a = s.Put(QStringLiteral("a"), 0, 0, 100);
    TvQDTable *b = s.Put(QStringLiteral("b"), 300, 0, 100);
    TvQDLink *plain = s.wa.AddLink(QStringLiteral("p"), a, b, QString(), QString());
    TvQDLink *red = s.wa.AddLink(QStringLiteral("r"), b, a, QString(), QString());
    // A colour of its own, set before the default changes, takes this link out of the recolouring.
    red->SetColor(clRed);
    s.wa.SetLinkColor(clBlue);
    EXPECT_EQ(plain->Color(), clBlue);
    EXPECT_EQ(red->Color(), clRed);
    EXPECT_EQ(s.wa.DefaultLinkColor, clBlue);
    // Added after the change, so it shows that the new default also applies to later links.
    TvQDLink *later = s.wa.AddLink(QStringLiteral("l"), a, a, QString(), QString());
    EXPECT_EQ(later->Color(), clBlue);
}

TEST(DesignerCommands, TableNamesFollowTheServersCaseRule)
{
    {
        // Names differ by case: a key to `orders` links only that box.
        Sheet s;
        // This block leaves CaseSensitive at its initial value and relies on that telling the two
        // spellings apart.
        s.Put(QStringLiteral("orders"), 0, 0, 100);
        s.Put(QStringLiteral("Orders"), 300, 0, 100);
        EXPECT_EQ(s.wa.ObjectCount(), 2);
        s.Table(QStringLiteral("items"));
        s.Key(QStringLiteral("items"), QStringLiteral("fk_items"), QStringLiteral("orders"));
        s.wa.AddTable(QStringLiteral("items"));
        // Exactly one link: a comparison without case could also have tied the key to "Orders".
        ASSERT_EQ(s.wa.Links.size(), 1);
        EXPECT_NE(s.wa.FindLink(QStringLiteral("items"), QStringLiteral("orders")), nullptr);
    }
    {
        // Names without case: a second add in other letters selects the box already there, and a
        // key written in other letters still links.
        Sheet s;
        s.schema.CaseSensitive = false;
        TvQDTable *orders = s.Put(QStringLiteral("orders"), 0, 0, 100);
        // Emptied so that the selection checked below can only come from the second AddTable.
        s.wa.ClearSelection();
        // nullptr here means "already there", not a failure; the existing box is selected instead.
        EXPECT_EQ(s.wa.AddTable(QStringLiteral("Orders")), nullptr);
        EXPECT_EQ(s.wa.ObjectCount(), 1);
        EXPECT_EQ(s.wa.Selection, QList<TvQDPlotObject *>({orders}));
        s.Table(QStringLiteral("items"));
        s.Key(QStringLiteral("items"), QStringLiteral("fk_items"), QStringLiteral("ORDERS"));
        s.wa.AddTable(QStringLiteral("items"));
        EXPECT_EQ(s.wa.Links.size(), 1);
    }
}

TEST(DesignerCommands, ClearEmptiesTheDiagram)
{
    Sheet s;
    s.Table(QStringLiteral("b"));
    // The key names "a" before that table exists. The link forms later, when the box for "b" is
    // added with "a" already in the diagram.
    s.Key(QStringLiteral("b"), QStringLiteral("fk"), QStringLiteral("a"));
    s.Put(QStringLiteral("a"), 0, 0, 100);
    s.wa.AddTable(QStringLiteral("b"));
    // Makes sure there is a link to remove, or the check for an empty list after Clear would prove
    // nothing.
    ASSERT_EQ(s.wa.Links.size(), 1);
    s.wa.Clear();
    EXPECT_EQ(s.wa.ObjectCount(), 0);
    EXPECT_TRUE(s.wa.Links.isEmpty());
    EXPECT_TRUE(s.wa.Selection.isEmpty());
    // The extent must shrink back as well, not just the lists.
    EXPECT_EQ(s.wa.DiagramWidth(), 0);
    EXPECT_EQ(s.wa.DiagramHeight(), 0);
}
