// The query builder control without a server: its published properties and pages, the boxes, links
// and joins of its work area and the model they keep, the stored diagram, and the handlers through
// which the panels change the model. Tables' columns come from a fixed provider.
#include "tests/support/TestSupport.h"

#include "platform/classes/PageControl.h"
#include "platform/ini/IniFile.h"
#include "platform/registry/Registry.h"
#include "tests/visual/QBModelTools.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPolygon>
#include <QScrollBar>
#include <QTest>
#include <QMetaProperty>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>

namespace {

using tidewell::test::Columns;

// A builder whose tables are a, b, c (columns id, x, y), orders (id, cust, amount), wide (ten
// columns) and two (p, q).
class QueryBuilder : public ::testing::Test
{
protected:
    QueryBuilder()
    {
        // The lambda captures nothing and keeps its table list in a static, so the handler can be
        // copied to other builders, as the storage test does.
        b.OnGetTableFields = [](const QString &Table, std::optional<TQBColumns> &DataSet,
                                std::optional<TQBColumns> &) {
            static const QHash<QString, QStringList> tables{
                {QStringLiteral("a"), {"id", "x", "y"}},
                {QStringLiteral("b"), {"id", "x", "y"}},
                {QStringLiteral("c"), {"id", "x", "y"}},
                {QStringLiteral("orders"), {"id", "cust", "amount"}},
                {QStringLiteral("two"), {"p", "q"}},
                {QStringLiteral("wide"), {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"}},
            };
            // A table outside the list leaves DataSet without a value. The lookup is
            // case-sensitive.
            if (tables.contains(Table))
                DataSet = Columns(tables.value(Table));
        };
        // With a handler set, a parser error is gathered here instead of being thrown. The list
        // keeps growing over several SetSQL calls, so loops that expect a certain number of errors
        // clear it first.
        b.SetOnParserError([this](TPersistent *, const QString &Message, const QString &, int, int) {
            errors << Message;
        });
        b.Loaded();
    }

    TQBWorkArea *area() const { return b.WorkArea(); }
    TQBTable *add(const QString &Table, const QString &Alias = QString())
    {
        // Boxes added this way bypass the provider and get id, x and y whatever their name, except
        // for wide. So add("orders") has no cust or amount line, although a statement naming
        // orders would give it both.
        const TQBColumns columns = Columns(Table == QLatin1String("wide")
                                               ? QStringList{"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"}
                                               : QStringList{"id", "x", "y"});
        return area()->AddTable(Table, Alias, &columns);
    }
    QStringList boxNames() const
    {
        QStringList names;
        // Tables() has the newest box first; prepending returns the names in the order the boxes
        // were added.
        for (const TQBTable *t : area()->Tables())
            names.prepend(t->GetName());
        return names;
    }
    static QStringList checkedLines(const TQBTable *Box)
    {
        QStringList names;
        // Names come in the order of the box's lines, not of the select list, so this shows which
        // columns are checked but not where they stand in the statement.
        for (const TQBListItem *l : Box->Lines())
            if (l->Checked())
                names << l->Name();
        return names;
    }

    TMySQLQueryBuilder b;
    QStringList errors;
};

bool IsStored(const TCustomQueryBuilder &B, const char *Name)
{
    return B.IsStored(QString::fromLatin1(Name));
}

} // namespace

TEST_F(QueryBuilder, PublishedPropertiesAnswerAndStoreAsTheirDefaultsSay)
{
    // A write to About is accepted without effect: the property reads back empty and is not marked
    // for storing.
    b.setProperty("About", QStringLiteral("anything"));
    EXPECT_EQ(b.property("About").toString(), QString());
    EXPECT_EQ(b.property("_Version").toString(), QStringLiteral("2.6"));
    EXPECT_FALSE(IsStored(b, "About"));

    // Each property is asked before and after its change, because being stored depends on
    // differing from the default: 170 is not stored, 200 is. The checks for the untouched state
    // must therefore come ahead of the setters.
    EXPECT_FALSE(IsStored(b, "TabHeight"));
    EXPECT_EQ(b.TabHeight(), 170);
    b.SetTabHeight(200);
    EXPECT_EQ(b.TabHeight(), 200);
    EXPECT_TRUE(IsStored(b, "TabHeight"));

    EXPECT_FALSE(IsStored(b, "Functions"));
    EXPECT_FALSE(IsStored(b, "Aggregates"));
    // The names are upper-cased and sorted on the way in: my_fn, abs reads back as ABS, MY_FN.
    b.SetFunctions({QStringLiteral("my_fn"), QStringLiteral("abs")});
    EXPECT_EQ(b.Functions(), (QStringList{"ABS", "MY_FN"}));
    EXPECT_TRUE(IsStored(b, "Functions"));

    EXPECT_FALSE(IsStored(b, "Options"));
    b.SetOptions({qboRowSelect, qboShowFieldTypes});
    EXPECT_TRUE(IsStored(b, "Options"));
    EXPECT_FALSE(IsStored(b, "QuoteIdentifiers"));
    b.SetQuoteIdentifiers(false);
    EXPECT_TRUE(IsStored(b, "QuoteIdentifiers"));
    // Unlike the properties above, the palette counts as stored although nothing here has changed
    // it.
    EXPECT_TRUE(IsStored(b, "Palette"));
    EXPECT_EQ(b.PageCtrl()->objectName(), QStringLiteral("PageCtrl"));
    EXPECT_EQ(b.Images().size(), 2);
    EXPECT_FALSE(b.Images().at(0).isNull());
}

TEST_F(QueryBuilder, VisibleTabsHideAndShowPagesAndWaitWhileLoading)
{
    b.SetVisibleTabs({});
    // isHidden is asked rather than isVisible because the builder is not shown in this test, and a
    // child of an unshown window is not visible in any case. Handle 1 is the one between the first
    // two panes; Qt keeps handle 0 hidden.
    EXPECT_TRUE(b.PageCtrl()->isHidden());
    EXPECT_TRUE(b.Splitter()->handle(1)->isHidden());
    EXPECT_TRUE(IsStored(b, "VisibleTabs"));
    // Page 0 was the current one and is now hidden, so the control has to move on to the page that
    // remains, index 1.
    b.SetVisibleTabs({qbtSelection});
    EXPECT_FALSE(b.PageCtrl()->isHidden());
    EXPECT_EQ(b.PageCtrl()->currentIndex(), 1);
    EXPECT_FALSE(b.PageCtrl()->isTabVisible(0));
    EXPECT_TRUE(b.PageCtrl()->isTabVisible(1));

    TMySQLQueryBuilder loading;
    // Set before Loaded, the choice is merely remembered: page 0 still shows its tab. Loaded then
    // applies it and the sorting page, index 3, becomes current.
    loading.SetVisibleTabs({qbtSorting});
    EXPECT_TRUE(loading.PageCtrl()->isTabVisible(0)); // waits for Loaded
    loading.Loaded();
    EXPECT_FALSE(loading.PageCtrl()->isTabVisible(0));
    EXPECT_EQ(loading.PageCtrl()->currentIndex(), 3);
}

TEST_F(QueryBuilder, PageChangeCanBeRefusedByTheUserSideOnly)
{
    int asked = 0;
    // Allow is passed by reference; setting it to false keeps the current page. The counter tells
    // a refused change apart from one that was not asked about.
    b.PageCtrl()->OnChanging = [&](QObject *, bool &Allow) {
        ++asked;
        Allow = false;
    };
    // The window is shown and its events are processed first, so that the tab bar is laid out and
    // tabRect(2) gives a place where the simulated click lands on a tab.
    b.show();
    QApplication::processEvents();
    QTabBar *bar = b.PageCtrl()->findChild<QTabBar *>();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(b.PageCtrl()->currentIndex(), 0);
    b.PageCtrl()->setCurrentIndex(3); // by code: nobody is asked
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(b.PageCtrl()->currentIndex(), 3);
}

TEST_F(QueryBuilder, SettingSQLMakesTheFirstVisiblePageActiveAndEmptyTextEmptiesAll)
{
    // Leaves the first page beforehand, otherwise index 0 after SetSQL would prove nothing.
    b.PageCtrl()->setCurrentIndex(3);
    b.SetSQL(QStringLiteral("SELECT a.id FROM a"));
    EXPECT_EQ(b.PageCtrl()->currentIndex(), 0);
    EXPECT_EQ(boxNames(), QStringList{"a"});
    b.SetSQL(QString());
    EXPECT_TRUE(area()->Tables().isEmpty());
    EXPECT_EQ(b.GetSQL(), QString());
}

TEST_F(QueryBuilder, WithoutAFieldsProviderTheStatementIsKeptButNoBoxAppears)
{
    TMySQLQueryBuilder plain;
    plain.Loaded();
    // Parsing needs no columns but a box does. The statement therefore survives in the model and
    // is written back from there, in the builder's own layout with CRLF line ends and two-blank
    // indents that other expectations in these tests share.
    plain.SetSQL(QStringLiteral("SELECT a.id FROM a"));
    EXPECT_TRUE(plain.WorkArea()->Tables().isEmpty());
    EXPECT_EQ(plain.GetSQL(), QStringLiteral("SELECT \r\n  a.id\r\nFROM\r\n  a\r\n"));
}

TEST_F(QueryBuilder, RebuildMatchesColumnsWithoutCaseAndRefusesUnknownOrAmbiguousOnes)
{
    // ID has no qualifier, yet a is the one table, so it is written back as a.ID. The lines id and
    // x are found without regard to case while the text keeps the spelling of the statement.
    b.SetSQL(QStringLiteral("SELECT ID, a.X FROM a"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
    ASSERT_EQ(area()->Tables().size(), 1);
    EXPECT_EQ(checkedLines(area()->Tables().first()), (QStringList{"id", "x"}));
    EXPECT_EQ(b.Parser()->TableDefs()->FindByAlias("a")->FieldDefs()->Count(), 2); // no second field for a line
    EXPECT_EQ(b.GetSQL(), QStringLiteral("SELECT \r\n  a.ID,\r\n  a.X\r\nFROM\r\n  a\r\n"));

    struct Case {
        const char *sql;
        const char *field;
    } refused[] = {
        {"SELECT nope FROM a", "nope"},
        {"SELECT a.nope FROM a", "nope"},
    };
    // A refused column is reported exactly once and still stays in the statement, so the user's
    // text is not lost with the error.
    for (const Case &c : refused) {
        errors.clear();
        b.SetSQL(QString::fromLatin1(c.sql));
        ASSERT_EQ(errors.size(), 1) << c.sql;
        EXPECT_EQ(errors.first(), EQBParserError::MessageText(4, QString::fromLatin1(c.field), 1, 1)) << c.sql;
        EXPECT_TRUE(b.GetSQL().contains(QString::fromLatin1(c.field))) << c.sql;
    }

    // An unqualified column of a comma list goes to the one table that has it; one that none or
    // several have stays as written, for the server to refuse.
    const char *const kept[][2] = {
        {"SELECT p, x FROM two, a", "SELECT two.p, a.x FROM two, a"},
        {"SELECT id FROM a, b", "SELECT id FROM a, b"},
        {"SELECT p, nope FROM two, a", "SELECT two.p, nope FROM two, a"},
    };
    // The first text is set and the second is what must come back, with the layout collapsed to
    // single blanks. In "SELECT p, nope FROM two, a" p becomes two.p, while nope stays bare and
    // raises no error, unlike the same name with a single table in FROM.
    for (const auto &c : kept) {
        errors.clear();
        b.SetSQL(QString::fromLatin1(c[0]));
        EXPECT_TRUE(errors.isEmpty()) << c[0];
        EXPECT_EQ(b.GetSQL().simplified(), QString::fromLatin1(c[1]));
    }

    // Without a handler the refusal is raised.
    b.SetOnParserError(nullptr);
    EXPECT_THROW(b.SetSQL(QStringLiteral("SELECT nope FROM a")), EQBParserError);
    // The exception leaves SetSQL in the middle of the rebuild. The work area's lock has to be
    // released on that path too, or the area would remain locked after a refused statement.
    EXPECT_FALSE(area()->Locked());
}

TEST_F(QueryBuilder, RebuiltLinksTakeTheJoinsKindAndComparison)
{
    b.SetSQL(QStringLiteral("SELECT a.x FROM a LEFT JOIN b ON a.id = b.id AND a.x >= b.x "
                            "RIGHT JOIN c ON c.y < b.y"));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
    ASSERT_EQ(area()->Links().size(), 3);
    QStringList seen;
    for (const TQBLink *l : area()->Links())
        seen << QStringLiteral("%1 kind %2 cond %3").arg(l->GetHint()).arg(l->Join()->Kind).arg(l->ConditionIndex);
    // The condition index follows the comparison as seen from the link's first side: 0 for =, 3
    // for >=, 1 for >. The last join is written c.y < b.y but the link starts at b, so it turns
    // into b.y>c.y. Kind 1 is the LEFT JOIN and 2 the RIGHT JOIN.
    EXPECT_EQ(seen, (QStringList{"a.id=b.id kind 1 cond 0", "a.x>=b.x kind 1 cond 3", "b.y>c.y kind 2 cond 1"}));
    // Three links but two joins: both comparisons between a and b belong to one join, and the one
    // between b and c has its own.
    EXPECT_EQ(area()->Joins().size(), 2);
    // No join item was added twice.
    EXPECT_EQ(b.Parser()->TableDefs()->FindByAlias("a")->JoinDefs()->Count(), 2);
}

TEST_F(QueryBuilder, ARebuiltStatementIsLaidOutWithRoomForItsJoinLines)
{
    b.SetSQL(QStringLiteral("SELECT a.x, two.p FROM a JOIN b ON a.id = b.id JOIN c ON c.x = b.x, two"));
    ASSERT_EQ(area()->Tables().size(), 4);
    QList<QRect> bounds;
    for (const TQBTable *t : area()->Tables()) {
        EXPECT_GE(t->Left(), 0);
        EXPECT_GE(t->Top(), 0);
        // Growing a box by 40 pixels on each side and finding no overlap means a gap of about that
        // size, either across or down. Comparing with the boxes already seen covers every pair
        // once.
        for (const QRect &other : std::as_const(bounds))
            EXPECT_FALSE(other.intersects(t->BoundsRect().adjusted(-40, -40, 40, 40))) << t->GetName().toStdString();
        bounds << t->BoundsRect();
    }
    // Linked boxes stand side by side with the join line between them.
    const TQBTable *a = area()->FindTable("a");
    const TQBTable *bb = area()->FindTable("b");
    EXPECT_EQ(a->Top(), bb->Top());
    // The distance between the left edges includes one box width, which leaves 40 pixels or more
    // for the line. The absolute value allows either box to be the left one.
    EXPECT_GE(std::abs(bb->Left() - a->Left()), a->Width() + 40);
}

TEST_F(QueryBuilder, AParsedStatementIsLaidOutSideBySideWithinTheVisibleArea)
{
    // The layout depends on the size of the visible area, so the builder gets a fixed size and
    // must really be on screen before a statement is set.
    b.resize(800, 600);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    struct Case {
        const char *sql;
        bool linesApart; // linked boxes side by side, no two join lines over the same stretch
    } cases[] = {
        // Two joins from one table: laid out in one column 300 pixels apart, the third box below
        // the visible area and both lines in the lane beside the column.
        {"SELECT a.x FROM a JOIN b ON a.id = b.id JOIN c ON c.x = a.x", true},
        {"SELECT a.x FROM a JOIN b ON a.id = b.id JOIN c ON c.x = b.x", true},
        {"SELECT a.x FROM a JOIN b ON a.id = b.id JOIN c ON c.x = b.x JOIN orders ON orders.cust = c.id", true},
        {"SELECT a.x, two.p FROM a JOIN b ON a.id = b.id JOIN c ON c.x = a.x JOIN orders ON orders.id = a.id, two",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        // Scrolled away first: the layout is shown from the area's top left corner.
        area()->horizontalScrollBar()->setValue(300);
        b.SetSQL(QString::fromLatin1(c.sql));
        ASSERT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
        EXPECT_EQ(area()->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(area()->verticalScrollBar()->value(), 0);
        // Both scroll bars were just found at 0, so the viewport's size measured from the origin
        // is the part of the area that the user sees.
        const QRect visible(QPoint(0, 0), area()->viewport()->size());
        QList<QRect> bounds;
        for (const TQBTable *t : area()->Tables()) {
            EXPECT_TRUE(visible.contains(t->BoundsRect())) << t->GetName().toStdString();
            for (const QRect &other : std::as_const(bounds))
                EXPECT_FALSE(other.intersects(t->BoundsRect().adjusted(-40, -40, 40, 40))) << t->GetName().toStdString();
            bounds << t->BoundsRect();
        }
        // The last statement has three joins from a and one unlinked table. For it the boxes must
        // fit and keep their distance, but they need not stand beside their partners.
        if (!c.linesApart)
            continue;
        // Linked boxes stand beside each other, so that their lines run between them.
        for (const TQBLink *l : area()->Links()) {
            const QRect one = l->Join()->Table1()->BoundsRect(), two = l->Join()->Table2()->BoundsRect();
            // Only the horizontal ranges must be apart, in either order; a linked box may stand
            // higher or lower than its partner.
            EXPECT_TRUE(one.right() < two.left() || two.right() < one.left()) << l->GetHint().toStdString();
        }
        for (int i = 0; i < area()->Links().size(); ++i)
            for (int k = i + 1; k < area()->Links().size(); ++k) {
                // Comparing the rectangles around the bend points is stricter than looking for
                // crossings: two lines that pass through the same region fail even if they do not
                // touch.
                const QRect one = QPolygon(area()->Links().at(i)->Points()).boundingRect();
                const QRect two = QPolygon(area()->Links().at(k)->Points()).boundingRect();
                EXPECT_FALSE(one.intersects(two)) << area()->Links().at(i)->GetHint().toStdString() << " and "
                                                  << area()->Links().at(k)->GetHint().toStdString();
            }
    }
}

TEST_F(QueryBuilder, NewBoxesAreNamedUniquelyAndPlacedRightOfEachOtherThenInANewRow)
{
    add("orders");
    add("orders");
    add("orders");
    EXPECT_EQ(boxNames(), (QStringList{"orders", "orders1", "orders2"}));

    int right = 0;
    // Runs from the oldest box to the newest, since Tables() has the newest first. The first box
    // is expected at 50 and each later one 10 pixels after its neighbour. QRect::right() is left +
    // width - 1, hence the + 1: a box 100 wide at 50 has right() 149, so the next one starts at
    // 160.
    for (int i = int(area()->Tables().size()) - 1; i >= 0; --i) {
        const TQBTable *t = area()->Tables().at(i);
        EXPECT_EQ(t->Top(), 20);
        EXPECT_EQ(t->Left(), right == 0 ? 50 : right + 10);
        right = t->BoundsRect().right() + 1;
    }
    // The box that would pass the right edge starts a row of its own at the left.
    while (area()->Tables().first()->Top() == 20)
        add("t");
    // The loop above stops at the first box that leaves the top row, so first() is the start of
    // the second row and at(1) the last box of the row before it.
    const TQBTable *first = area()->Tables().first();
    EXPECT_EQ(first->Left(), 50);
    EXPECT_GT(first->Top(), 20 + area()->Tables().at(1)->Height());
    EXPECT_LE(area()->Tables().at(1)->BoundsRect().right(), TQBWorkArea::Extent);

    // An empty name finds none of the boxes so far, even though they were added without an alias:
    // they go by the names made for them.
    EXPECT_EQ(area()->FindTable(QString()), nullptr);

    area()->Clear();
    add("db.orders", "db.orders");
    // A box whose alias equals its qualified table name is found under the empty name. A second
    // box of that table cannot share it and is named after the last part of the name with a
    // number, orders1.
    EXPECT_EQ(area()->FindTable(QString()), area()->Tables().first());
    add("db.orders", "db.orders");
    EXPECT_EQ(boxNames(), (QStringList{"db.orders", "orders1"}));
}

TEST_F(QueryBuilder, BoxMetricsFollowTheColumns)
{
    const TQBTable *wide = add("wide");
    // Ten columns, but a box grows to no more than six rows; its height then counts those six, one
    // pixel extra per row, the caption and fixed margins. A box with fewer columns shows just as
    // many rows as it has, and one without columns shows none.
    EXPECT_EQ(wide->VisibleRows(), 6);
    EXPECT_EQ(wide->Height(), (wide->RowHeight() + 1) * 6 + wide->CaptionHeight() + 2 + 4);
    const TQBColumns two = Columns({"p", "q"});
    EXPECT_EQ(area()->AddTable("two", QString(), &two)->VisibleRows(), 2);
    EXPECT_EQ(area()->AddTable("none", QString(), nullptr)->VisibleRows(), 0);

    TQBColumns params{{"p1", DbFieldType::Integer, 1, QVariant(5), false}};
    for (int i = 2; i <= 6; ++i)
        params.append({QStringLiteral("p%1").arg(i), DbFieldType::Integer, 1, QVariant(), true});
    const TQBTable *proc = area()->AddStoredProc("proc", QString(), params, &two);
    EXPECT_EQ(proc->VisibleRows(), 6);
    EXPECT_EQ(proc->Lines().size(), 8);
    EXPECT_TRUE(proc->Lines().at(2)->Checked()); // the parameter that has a value
    EXPECT_FALSE(proc->Lines().at(3)->Checked());
}

TEST_F(QueryBuilder, CheckingLinesFollowsTheCaptionStateAndTheModel)
{
    b.SetSQL(QStringLiteral("SELECT a.y FROM a"));
    TQBTable *box = area()->Tables().first();
    // The caption state is 0 when no line is checked, 1 when some are and 2 when all are.
    EXPECT_EQ(box->SelectState(), 1);
    box->Lines().at(0)->SetChecked(true);
    box->Lines().at(1)->SetChecked(true);
    EXPECT_EQ(box->SelectState(), 2);
    // A line checked again after unchecking goes to the end of the select list.
    box->Lines().at(2)->SetChecked(false);
    box->Lines().at(2)->SetChecked(true);
    // The statement started with y, and id and x were appended behind it. Unchecking y and
    // checking it again moves it from the front to the end, which gives id, x, y.
    EXPECT_EQ(b.GetSQL(), QStringLiteral("SELECT \r\n  a.id,\r\n  a.x,\r\n  a.y\r\nFROM\r\n  a\r\n"));
    box->Lines().at(0)->SetChecked(false);
    EXPECT_EQ(box->SelectState(), 1);
    box->SetAllChecked(0);
    EXPECT_EQ(box->SelectState(), 0);
    // With the last line unchecked the select list is empty, and the statement is written with *
    // rather than without columns.
    EXPECT_EQ(b.GetSQL(), QStringLiteral("SELECT *\r\nFROM\r\n  a\r\n"));
}

TEST_F(QueryBuilder, LinksShareTheirPairsJoinAndKeepTheModelsJoinItems)
{
    TQBTable *a = add("a");
    TQBTable *bb = add("b");
    // Adding a box also creates its table def in the parser's model, and the join items of links
    // are kept there. That is why the test can follow both sides.
    const TQBTableDef *defA = b.Parser()->TableDefs()->FindByAlias("a");
    ASSERT_NE(defA, nullptr);
    TQBLink *first = area()->AddLink(a, bb, a->FindLine("id"), bb->FindLine("id"));
    // The kind is held twice, on the work area's join and on the model's join item, and both have
    // to be set to keep the drawing and the statement alike.
    first->Join()->Kind = 1; // as the link dialog sets it
    first->JoinItem()->SetJoinType(1);
    // Drawn the other way round, the link takes the join's orientation and kind.
    TQBLink *second = area()->AddLink(bb, a, bb->FindLine("x"), a->FindLine("x"));
    EXPECT_EQ(second->Join(), first->Join());
    EXPECT_EQ(second->Line1()->Table(), a);
    EXPECT_EQ(area()->Joins().size(), 1);
    ASSERT_EQ(defA->JoinDefs()->Count(), 2);
    // The second item was given no type here; it took 1 from the join it became part of. Mixed
    // types within one pair could not be written as the single LEFT OUTER JOIN expected below.
    EXPECT_EQ(defA->JoinDefs()->Items(1)->JoinType(), 1);
    EXPECT_TRUE(area()->LinkExists(bb, a, bb->FindLine("x"), a->FindLine("x")));
    EXPECT_EQ(b.GetSQL(), QStringLiteral("SELECT *\r\nFROM\r\n  a\r\n  LEFT OUTER JOIN b ON (a.id = b.id) AND (a.x = b.x)\r\n"));

    // The join outlives this link because the second one still uses it; only the first link's item
    // leaves the model. Removing the last link of the pair takes the join away as well.
    area()->RemoveLink(first, 0, true);
    EXPECT_EQ(area()->Joins().size(), 1);
    EXPECT_EQ(defA->JoinDefs()->Count(), 1);
    EXPECT_EQ(defA->JoinDefs()->Items(0)->SourceField(), QStringLiteral("x"));
    area()->RemoveLink(second, 0, true);
    EXPECT_TRUE(area()->Joins().isEmpty());
    EXPECT_EQ(defA->JoinDefs()->Count(), 0);
}

TEST_F(QueryBuilder, ALinkThatWouldCloseACycleOfJoinsIsOwnedByTheOtherSide)
{
    TQBTable *a = add("a");
    TQBTable *bb = add("b");
    TQBTable *c = add("c");
    area()->AddLink(a, bb, a->FindLine("id"), bb->FindLine("id"));
    area()->AddLink(bb, c, bb->FindLine("x"), c->FindLine("x"));
    TQBLink *closing = area()->AddLink(c, a, c->FindLine("y"), a->FindLine("y"));
    closing->Join()->Kind = 1; // every row of c
    // c's item would make c -> a -> b -> c: a owns it, and it names a's own column as its source.
    EXPECT_TRUE(closing->ItemReversed());
    const TQBJoinDef *item = closing->JoinItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetOwnerTable()->Alias(), QStringLiteral("a"));
    EXPECT_EQ(item->SourceField(), QStringLiteral("y"));
    // The FROM clause needs a table to start with that no other table joins. With c's item in
    // place each of the three would be joined by another; reversed, a remains the start.
    EXPECT_TRUE(b.GetSQL().contains(QStringLiteral("FROM\r\n  a\r\n")));
    // Removal has to look for the item at its reversed owner. Of a's two items, the one that leads
    // to b must be left.
    area()->RemoveLink(closing, 2, true);
    EXPECT_EQ(b.Parser()->TableDefs()->FindByAlias("a")->JoinDefs()->Count(), 1);
}

TEST_F(QueryBuilder, WorkAreaRefusalsClearAndClose)
{
    int events = 0;
    area()->OnLinkAdded = [&](QObject *, TQBLink *) { ++events; };
    area()->OnLinkRemoved = [&](QObject *, TQBLink *) { ++events; };
    TQBTable *a = add("a");
    TQBTable *bb = add("b");
    area()->AddLink(a, bb, a->FindLine("id"), bb->FindLine("id"));
    events = 0;
    // Refusing through Accept makes AddLink return null, so callers have to check its result, and
    // the list keeps the one link made before.
    b.OnAddRemoveLink = [](QObject *, TQBLink *, TQBAction, bool &Accept) { Accept = false; };
    EXPECT_EQ(area()->AddLink(a, bb, a->FindLine("x"), bb->FindLine("x")), nullptr);
    EXPECT_EQ(area()->Links().size(), 1);

    // A refused close leaves the box with every line unchecked.
    a->Lines().at(0)->SetChecked(true);
    b.OnAddRemoveTable = [](QObject *, TQBTable *, TQBAction, bool &Accept) { Accept = false; };
    a->Close();
    EXPECT_EQ(area()->Tables().size(), 2);
    EXPECT_TRUE(checkedLines(a).isEmpty());
    // Although the box stays on the area, its table def is already gone from the model, so the box
    // no longer contributes to the statement.
    EXPECT_EQ(b.Parser()->TableDefs()->FindByAlias("a"), nullptr);

    b.OnAddRemoveTable = nullptr;
    // The link handler set above still refuses, yet the link of a and b disappears along with the
    // box: a link cannot remain with one end missing.
    bb->Close();
    EXPECT_EQ(area()->Tables().size(), 1);
    EXPECT_TRUE(area()->Links().isEmpty());

    add("c");
    events = 0;
    area()->Clear();
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(area()->Tables().isEmpty());
}

TEST_F(QueryBuilder, LinkEndsFollowTheBoxesSides)
{
    TQBTable *a = add("a");
    TQBTable *bb = add("b");
    TQBLink *link = area()->AddLink(a, bb, a->FindLine("x"), bb->FindLine("y"));
    // Points 0 and 3 lie on the edges of the boxes, and 1 and 2 are ten pixels outside them, so a
    // line leaves its box straight before it turns. QRect::right() is the last pixel inside, hence
    // the + 1.
    EXPECT_EQ(link->Points().at(0).x(), a->BoundsRect().right() + 1);
    EXPECT_EQ(link->Points().at(1).x(), link->Points().at(0).x() + 10);
    EXPECT_EQ(link->Points().at(3).x(), bb->Left());
    EXPECT_EQ(link->Points().at(2).x(), bb->Left() - 10);
    // Moves a to the right of b. The line must then leave a at its left edge and reach b at its
    // right one, without anyone setting the points.
    a->SetLeft(bb->Left() + 400);
    EXPECT_EQ(link->Points().at(0).x(), a->Left());
    EXPECT_EQ(link->Points().at(3).x(), bb->BoundsRect().right() + 1);
    EXPECT_EQ(link->LinkName(), QStringLiteral("a_x-b_y"));
    // The link has four points, so 0 to 3 are valid; one step beyond either end raises an
    // exception.
    EXPECT_THROW(link->GetPoint(4), Exception);
    EXPECT_THROW(link->GetPoint(-1), Exception);
}

namespace {
// Two boxes of one table (a and its alias a1) and a link with bend points.
void BuildDiagram(TCustomQueryBuilder &B)
{
    // One table used twice, so the boxes must be told apart by alias. The condition gives the link
    // the name a_x-a1_y, which is also the section that the INI test edits.
    B.SetSQL(QStringLiteral("SELECT a.id\r\nFROM a\tJOIN a a1 ON a.x = a1.y"));
}
} // namespace

TEST_F(QueryBuilder, DiagramSurvivesAnIniFileAndTheRegistry)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("d.vqb"));
    for (const bool registry : {false, true}) {
        BuildDiagram(b);
        ASSERT_EQ(area()->Tables().size(), 2);
        TQBTable *a = b.TableList()->FindByName("a");
        TQBTable *a1 = b.TableList()->FindByName("a1");
        a->SetLeft(300);
        a1->SetTop(250);
        a1->SetWidth(150);
        TQBLink *link = area()->Links().first();
        // Two empty points at each end surround the twelve bends, 16 in all. The outer ones follow
        // from the positions of the boxes, so only the middle twelve are compared after loading.
        QList<QPoint> points{QPoint(), QPoint()};
        // Twelve points make the numbers reach two digits. If stored points were read back in text
        // order, 10 would come before 2 and the comparison would fail.
        for (int i = 0; i < 12; ++i)
            points.append(QPoint(600 + i, 40 + i));
        points << QPoint() << QPoint();
        link->SetPoints(points);
        const QString sql = b.GetSQL();
        ASSERT_TRUE(registry ? b.SaveToRegistry(HKEY_CURRENT_USER, "\\Software\\QBTest", true)
                             : b.SaveToIniFile(file, true));

        // Empties the builder, so that whatever is found afterwards must come from the storage.
        // The boxes are rebuilt by loading, which is why both pointers are looked up again below.
        b.SetSQL(QString());
        ASSERT_TRUE(registry ? b.LoadFromRegistry(HKEY_CURRENT_USER, "\\Software\\QBTest", true)
                             : b.LoadFromIniFile(file, true));
        EXPECT_EQ(b.GetSQL(), sql);
        a = b.TableList()->FindByName("a");
        a1 = b.TableList()->FindByName("a1");
        ASSERT_TRUE(a && a1);
        EXPECT_EQ(a->Left(), 300);
        EXPECT_EQ(a1->Top(), 250);
        EXPECT_EQ(a1->Width(), 150);
        ASSERT_EQ(area()->Links().first()->GetPointCount(), 16);
        EXPECT_EQ(area()->Links().first()->Points().mid(2, 12), points.mid(2, 12)); // point 10 after 9
    }
}

TEST_F(QueryBuilder, IniStorageKeepsStaleSectionsAndSkipsNegativeOrLonelyValues)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("d.vqb"));
    BuildDiagram(b);
    ASSERT_TRUE(b.SaveToIniFile(file, true));
    b.SetSQL(QStringLiteral("SELECT b.id FROM b"));
    // Saves a different diagram into the same file. The section of a1 remains although that box is
    // gone, so a reader of the file cannot take each section for a box of the diagram.
    ASSERT_TRUE(b.SaveToIniFile(file, true));
    TMemIniFile check(file);
    EXPECT_TRUE(check.SectionExists("a1"));
    EXPECT_TRUE(check.SectionExists("b"));

    {
        TMemIniFile ini(file);
        ini.WriteInteger("b", "Left", -5);
        ini.WriteInteger("b", "Top", 77);
        // TMemIniFile works in memory; the changes reach the disk with UpdateFile, which must
        // happen before the builder reads the file.
        ini.UpdateFile();
    }
    TQBTable *box = area()->Tables().first();
    box->SetLeft(123);
    // With false the stored statement is not applied, so the box pointer stays valid and just the
    // positions are taken over. Left is -5 in the file and is skipped, which keeps 123, while Top
    // takes the stored 77.
    ASSERT_TRUE(b.LoadFromIniFile(file, false));
    EXPECT_EQ(box->Left(), 123);
    EXPECT_EQ(box->Top(), 77);

    // A link section with one point leaves the link's points.
    BuildDiagram(b);
    const QList<QPoint> before = area()->Links().first()->Points();
    {
        TMemIniFile ini(file);
        ini.EraseSection(area()->Links().first()->LinkName());
        ini.EraseSection("a_x-a1_y");
        ini.WriteInteger("a_x-a1_y", "PointX0", 1);
        ini.WriteInteger("a_x-a1_y", "PointY0", 1);
        ini.UpdateFile();
    }
    ASSERT_TRUE(b.LoadFromIniFile(file, false));
    EXPECT_EQ(area()->Links().first()->Points(), before);

    // Text with tabs and line breaks, and a long one, come back unchanged.
    QString longText = QStringLiteral("SELECT a.id FROM a WHERE a.x IN (");
    // Builds a list such as 0,CRLF tab 1,CRLF tab 2, and so on until it passes 40000 characters.
    // The 0 appended after the loop follows the last comma, so that the list ends in a value.
    for (int i = 0; longText.size() < 40000; ++i)
        longText += QStringLiteral("%1,\r\n\t").arg(i);
    longText += QStringLiteral("0)");
    b.SetSQL(longText);
    const QString sql = b.GetSQL();
    // The builder lays the text out anew, so its length differs from the input. This makes sure
    // that what gets stored is still long enough to be worth testing.
    ASSERT_GT(sql.size(), 20000);
    ASSERT_TRUE(b.SaveToIniFile(file, true));
    b.SetSQL(QString());
    ASSERT_TRUE(b.LoadFromIniFile(file, true));
    EXPECT_EQ(b.GetSQL(), sql);
    EXPECT_FALSE(b.LoadFromIniFile(dir.path(), true)); // a folder is no file
}

TEST_F(QueryBuilder, RegistryStorageReplacesTheKeyAndAppliesNegativeValues)
{
    const QString path = QStringLiteral("\\Software\\QBTest2");
    BuildDiagram(b);
    ASSERT_TRUE(b.SaveToRegistry(HKEY_CURRENT_USER, path, true));
    b.SetSQL(QStringLiteral("SELECT b.id FROM b"));
    ASSERT_TRUE(b.SaveToRegistry(HKEY_CURRENT_USER, path, true));
    Registry reg;
    // Saving to the registry replaces the whole key, so a1 from the first diagram is gone, where
    // the INI file would have kept its section.
    EXPECT_FALSE(reg.keyExists(path + "\\Tables\\a1"));
    ASSERT_TRUE(reg.openKey(path + "\\Tables\\b", false));
    reg.writeInteger("Left", -5);
    reg.closeKey();
    ASSERT_TRUE(b.LoadFromRegistry(HKEY_CURRENT_USER, path, true));
    // The registry applies -5 as it stands, whereas the INI loader skips negative positions. Code
    // shared between the two must keep this difference.
    EXPECT_EQ(area()->Tables().first()->Left(), -5);
    // A missing key counts as success, unlike a path that is no file for the INI loader, so the
    // result does not tell whether anything was loaded.
    EXPECT_TRUE(b.LoadFromRegistry(HKEY_CURRENT_USER, "\\Software\\QBTestMissing", true));
}

TEST_F(QueryBuilder, StorageTypeLoadsOnLoadedAndSavesOnDestruction)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("auto.vqb"));
    {
        // The inner scope matters: the first builder writes its file when it is destroyed, and
        // that has to happen before the second one is loaded.
        TMySQLQueryBuilder first;
        first.OnGetTableFields = b.OnGetTableFields;
        first.Storage()->StorageType = qstIniFile;
        first.Storage()->IniFileName = file;
        first.Loaded();
        first.SetSQL(QStringLiteral("SELECT a.x FROM a"));
    }
    TMySQLQueryBuilder second;
    // The column handler and the storage settings must be in place before Loaded, since that call
    // reads the file and needs columns to rebuild the box.
    second.OnGetTableFields = b.OnGetTableFields;
    second.Storage()->StorageType = qstIniFile;
    second.Storage()->IniFileName = file;
    second.Loaded();
    EXPECT_EQ(second.GetSQL(), QStringLiteral("SELECT \r\n  a.x\r\nFROM\r\n  a\r\n"));
    EXPECT_EQ(second.WorkArea()->Tables().size(), 1);
}

TEST_F(QueryBuilder, SelectionGridEventsChangeTheModel)
{
    b.SetSQL(QStringLiteral("SELECT a.id, a.x FROM a"));
    // COUNT chosen in the row of a.id: the entry becomes the aggregate where it stands, under a
    // name of its own.
    b.FieldChanging("a.id", QString(), "a.id", true);
    // A change in the grid takes two calls: FieldChanging with the aggregate the row had, then
    // FieldSet with the new one, both given the row's current output name. COUNT makes the
    // statement an aggregate query, so the plain a.x gets a GROUP BY entry, and the line id is
    // unchecked because the column is no longer selected by itself.
    b.FieldSet("a.id", "COUNT", "a.id", true);
    EXPECT_EQ(b.GetSQL(), QStringLiteral("SELECT \r\n  COUNT(a.id) AS COUNT_id,\r\n  a.x\r\nFROM\r\n  a\r\nGROUP BY\r\n  a.x\r\n"));
    EXPECT_FALSE(area()->Tables().first()->FindLine("id")->Checked());
    // MAX instead: the made name follows, a name of the user's stays.
    b.FieldChanging("a.id", "COUNT", "COUNT_id", true);
    b.FieldSet("a.id", "MAX", "COUNT_id", true);
    EXPECT_TRUE(b.GetSQL().contains(QStringLiteral("MAX(a.id) AS MAX_id"))) << b.GetSQL().toStdString();
    QString newName = QStringLiteral("top");
    // The new name is the user's own, unlike the made MAX_id, so the later switch to MIN changes
    // the function and leaves top alone.
    b.OutputNameChange("a.id", "MAX_id", newName);
    b.FieldChanging("a.id", "MAX", "top", true);
    b.FieldSet("a.id", "MIN", "top", true);
    EXPECT_TRUE(b.GetSQL().contains(QStringLiteral("MIN(a.id) AS top"))) << b.GetSQL().toStdString();

    // A plain field on a new row checks its line.
    b.FieldSet("a.y", QString(), "y", true);
    EXPECT_TRUE(area()->Tables().first()->FindLine("y")->Checked());

    newName = QStringLiteral("ex");
    b.OutputNameChange("a.x", "a.x", newName);
    EXPECT_TRUE(b.GetSQL().contains(QStringLiteral("a.x AS ex")));

    // The row is identified by its output name, now ex, as well as by its field. Its line is
    // unchecked because no other row selects a.x.
    b.FieldDeleted("a.x", QString(), "ex", true);
    EXPECT_FALSE(b.GetSQL().contains(QStringLiteral("a.x")));
    EXPECT_FALSE(area()->Tables().first()->FindLine("x")->Checked());

    // The same field on another row gets a name of its own; deleting that row leaves the first.
    b.FieldSet("a.y", QString(), "y", true);
    // a.y is selected already, so the second entry is made distinct as y1. GROUP BY still lists
    // the column once, since both entries are the same expression.
    EXPECT_EQ(b.GetSQL().simplified(), QStringLiteral("SELECT MIN(a.id) AS top, a.y, a.y AS y1 FROM a GROUP BY a.y"));
    b.FieldDeleted("a.y", QString(), "y1", true);
    EXPECT_EQ(b.GetSQL().simplified(), QStringLiteral("SELECT MIN(a.id) AS top, a.y FROM a GROUP BY a.y"));
    // The line stands for the column, not for one row: it stays checked while another row still
    // selects a.y.
    EXPECT_TRUE(area()->Tables().first()->FindLine("y")->Checked());
}

TEST_F(QueryBuilder, SortableFieldsListSelectedThenUnselectedOnes)
{
    b.SetSQL(QStringLiteral("SELECT b.id AS bid, a.id FROM a, b"));
    b.TableList()->FindByName("a")->SetSelected(true);
    QStringList list;
    b.GetOutputFields(list);
    // The fields of the selected box come first, although b.id leads the select list. Every column
    // is offered, whether checked or not, and one with an output name appears under that name, so
    // b.id is listed as bid.
    EXPECT_EQ(list, (QStringList{"a.id", "a.x", "a.y", "bid", "b.x", "b.y"}));
}

TEST_F(QueryBuilder, RenamingABoxRenamesItsTableDef)
{
    b.SetSQL(QStringLiteral("SELECT a.x FROM a JOIN b ON a.id = b.id ORDER BY b.y"));
    TQBTable *box = b.TableList()->FindByName("b");
    box->SetAlias(QStringLiteral("bee"));
    // The alias is set on the box first and the old name is handed over separately, because the
    // model still knows the table as b. The new alias must then show in three places: the join,
    // its ON condition and the ORDER BY.
    b.TableRenamed(box, QStringLiteral("b"));
    EXPECT_EQ(b.GetSQL(), QStringLiteral("SELECT \r\n  a.x\r\nFROM\r\n  a\r\n  INNER JOIN b bee ON (a.id = bee.id)\r\nORDER BY\r\n  bee.y\r\n"));
}

TEST(QueryBuilderWorkArea, RefusesAnOwnerThatIsNoBuilder)
{
    QWidget plain;
    try {
        // The constructor itself checks the owner, so FAIL() is reached only if it did not throw.
        // Just the library's Exception is caught here, and its exact text is compared, so a
        // different error does not pass for this refusal.
        TQBWorkArea area(&plain);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Given parent is not valid for work area!"));
    }
}
