// Table boxes of real tables: rows and key marks from the server's columns, the type column as the
// server reports it, a missing table, a refresh after a change made elsewhere, and what a box and
// the key symbols of its links look like on screen.
#include "tests/visual/DesignerServerFixture.h"
#include "tests/visual/DesignerTestObjects.h"

#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDTable.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

// The rows are looked up by the table's name, so the name is set first and the list reloaded last.
// The area needs its database before this is called, or there are no columns to find.
TvQDTable *AddTable(TvQDWorkArea &WA, const QString &Name, int L, int T, int W = 220, int H = 120)
{
    auto *box = new TvQDTable(&WA);
    WA.Tables.prepend(box);
    box->SetName(Name);
    box->SetLeft(L);
    box->SetTop(T);
    box->SetWidth(W);
    box->SetHeight(H);
    box->List()->Reload();
    return box;
}

// Items() returns null past the last row, and that ends the loop; no separate count is needed.
QStringList Captions(const TvQDTable *Box)
{
    QStringList s;
    for (int i = 0; Box->Items(i); ++i)
        s << Box->Items(i)->GetCaption();
    return s;
}

// Column 1 is the type as the server reports it; column 0 repeats the caption.
QStringList Types(const TvQDTable *Box)
{
    QStringList s;
    for (int i = 0; Box->Items(i); ++i)
        s << Box->Items(i)->GetColumnText(1);
    return s;
}

} // namespace

TEST(DesignerTableServer, BoxesShowColumnsKeysAndTypes)
{
    ServerDiagram d;
    d.server.exec(QStringLiteral("CREATE TABLE one_key (id INT NOT NULL PRIMARY KEY, name VARCHAR(40), "
                                 "price DECIMAL(12,2))"));
    d.server.exec(QStringLiteral("CREATE TABLE two_keys (a INT UNSIGNED NOT NULL, b CHAR(4) NOT NULL, "
                                 "note TEXT, PRIMARY KEY (a, b))"));
    // The tables are created first because connecting loads the table list.
    ASSERT_TRUE(d.Connect());

    ShownWorkArea wa;
    wa->SetDatabase(d.schema.get());
    TvQDTable *one = AddTable(*wa, QStringLiteral("one_key"), 10, 10);
    TvQDTable *two = AddTable(*wa, QStringLiteral("two_keys"), 260, 10);
    TvQDTable *missing = AddTable(*wa, QStringLiteral("no_such_table"), 260, 160);

    // Key columns are marked in one of two ways: with icons off the caption gains " *", and with
    // icons on the caption is bare and the key picture takes over.
    wa->Options()->SetShowIcons(false);
    EXPECT_EQ(Captions(one), QStringList({"id *", "name", "price"}));
    EXPECT_EQ(Captions(two), QStringList({"a *", "b *", "note"}));
    EXPECT_EQ(one->Items(0)->GetColumnText(0), QStringLiteral("id *"));
    // Indexes on either side of the range give null, which the loops in Captions() and Types()
    // depend on.
    EXPECT_EQ(one->Items(3), nullptr);
    EXPECT_EQ(one->Items(-1), nullptr);

    wa->Options()->SetShowIcons(true);
    EXPECT_EQ(Captions(one), QStringList({"id", "name", "price"}));
    EXPECT_EQ(one->Items(0)->GetImage(), wa->KeyFieldPicture().Image);
    EXPECT_EQ(one->Items(1)->GetImage(), wa->FieldPicture().Image);
    EXPECT_FALSE(wa->KeyFieldPicture().IsNull());

    one->SetDisplayMode(2);
    two->SetDisplayMode(2);
    const TvQDHeader *header = one->FieldsList()->Header();
    ASSERT_EQ(header->Count(), 2);
    EXPECT_EQ(header->Items.at(0)->Caption, QStringLiteral("Field name"));
    EXPECT_EQ(header->Items.at(1)->Caption, QStringLiteral("Field type"));
    // The expected integer types include display widths, so these two checks need a server that
    // reports them.
    EXPECT_EQ(Types(one), QStringList({"int(11)", "varchar(40)", "decimal(12,2)"}));
    EXPECT_EQ(Types(two), QStringList({"int(10) unsigned", "char(4)", "text"}));
    // There are two columns, 0 and 1; asking for a further one gives an empty text.
    EXPECT_EQ(one->Items(0)->GetColumnText(2), QString());

    // Dropping the type column rebuilds the header of a box in full mode.
    two->FieldsList()->SetColumns(TvQDFieldsList::colName);
    ASSERT_EQ(two->FieldsList()->Header()->Count(), 1);
    EXPECT_EQ(two->FieldsList()->Header()->Items.at(0)->Caption, QStringLiteral("Field name"));

    // A table the database does not know keeps its caption and shows no rows.
    EXPECT_EQ(missing->FieldsList()->Count(), 0);
    EXPECT_EQ(missing->GetCaption(), QStringLiteral("no_such_table"));

    // A column added elsewhere appears on refresh.
    d.server.exec(QStringLiteral("ALTER TABLE one_key ADD COLUMN added_later DATE"));
    // The column was added directly on the server, so the box shows it only after Refresh() has
    // read the columns again.
    one->Refresh();
    EXPECT_EQ(Captions(one), QStringList({"id", "name", "price", "added_later"}));
    EXPECT_EQ(one->Items(3)->Field().NativeType, QStringLiteral("date"));
    // Lets pending layout and paint work finish before the picture is taken.
    QCoreApplication::processEvents();

    wa->Options()->SetShowGrid(true);
    const QImage grab = wa->viewport()->grab().toImage();
    KeepGrab(grab, QStringLiteral("designer-boxes.png"));
    // Grid lines run under the cells of the full-mode box.
    const QRect rows = one->FieldsList()->RowsRect().translated(one->Left(), one->Top());
    int grid = 0;
    // Samples the bottom pixel line of the first row and counts exact matches with the grid
    // colour. More than half the width is enough, which leaves room for pixels that something else
    // covers.
    for (int x = rows.left(); x < rows.right(); ++x)
        grid += grab.pixelColor(x, rows.top() + one->RowHeight() - 1) == QColor(192, 192, 192);
    EXPECT_GT(grid, rows.width() / 2);
}

// Puts one box on each side of the hub and links the hub to all four, so each side's symbol is
// tested in a single picture. The memory schema supplies the tables, so no server takes part.
TEST(DesignerTableServer, KeySymbolOnEachSidePointsAwayFromItsBox)
{
    TvQDMemorySchema schema;
    for (const char *name : {"hub", "east", "west", "north", "south"})
        schema.AddTable(QString::fromLatin1(name), {{QStringLiteral("id"), QStringLiteral("int(11)"), true}});
    ShownWorkArea wa(700, 600);
    wa->SetDatabase(&schema);
    TvQDTable *hub = AddTable(*wa, QStringLiteral("hub"), 250, 230, 160, 110);
    // The hub spans x 250 to 409 and y 230 to 339. Each neighbour overlaps it along one axis and
    // lies clear of it along the other, for example east from x = 520, so there is one obvious
    // side for the link to leave by.
    const struct {
        const char *name;
        QPoint at;
        quint8 side;
        QPoint away;
    } cases[] = {{"east", {520, 230}, vqd::sideRight, {1, 0}},
                 {"west", {20, 230}, vqd::sideLeft, {-1, 0}},
                 {"north", {250, 20}, vqd::sideTop, {0, -1}},
                 {"south", {250, 450}, vqd::sideBottom, {0, 1}}};
    QList<TvQDLink *> links;
    for (const auto &c : cases) {
        TvQDTable *other = AddTable(*wa, QString::fromLatin1(c.name), c.at.x(), c.at.y(), 160, 110);
        auto *link = new TvQDLink(wa.wa, QString::fromLatin1(c.name), hub, other, QStringLiteral("`id`"),
                                  QStringLiteral("`id`"), false);
        wa->Links << link;
        links << link;
    }
    // FromSide and Points are read below, so the routes are built explicitly before painting.
    for (TvQDLink *link : std::as_const(links))
        link->BuildRoute();
    wa->viewport()->update();
    QCoreApplication::processEvents();
    const QImage grab = wa->viewport()->grab().toImage();
    KeepGrab(grab, QStringLiteral("designer-key-symbols.png"));
    const QColor yellow(255, 255, 0);
    for (int i = 0; i < links.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // A wrong side would make the sampled pixels meaningless, so the test stops here in that
        // case.
        ASSERT_EQ(links.at(i)->FromSide, cases[i].side);
        const QPoint origin = links.at(i)->Points.first();
        // Inside the bow, 13 units out; the mirror point lies in the box.
        EXPECT_EQ(grab.pixelColor(origin + 13 * cases[i].away), yellow);
        EXPECT_NE(grab.pixelColor(origin - 13 * cases[i].away), yellow);
    }
}
