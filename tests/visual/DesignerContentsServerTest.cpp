// A diagram of a real database: tables become boxes, foreign keys become links in both directions
// and whatever order the tables come in, a key into another database links nothing, link colours
// come back with their table, and closing boxes sends nothing to the server.
#include "tests/visual/DesignerServerFixture.h"
#include "tests/visual/DesignerTestObjects.h"

#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDTable.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

// A work area on a live server connection, shared by the tests of this file. The tables are
// created through server first, then Open connects and hands the schema to the work area, and
// boxes are added by name. wa is bound to the object inside shown, so shown has to be declared
// before it. Messages the work area reports gather in errors, in the order they come.
struct ServerSheet : ServerDiagram {
    ShownWorkArea shown;
    TvQDWorkArea &wa = *shown;
    QStringList errors;

    // Returns false when the connection fails, and the work area then has no schema, so the tests
    // assert on the result before adding a box. The error handler captures this, so a ServerSheet
    // must stay where it was built.
    bool Open()
    {
        if (!Connect())
            return false;
        // The work area gets a plain pointer and the base struct keeps the schema. Members of
        // ServerSheet are destroyed before those of its base, so the pointer stays valid until
        // shown is gone.
        wa.SetDatabase(schema.get());
        wa.OnError = [this](QObject *, const QString &Text) { errors << Text; };
        return true;
    }
    // Counts the links that touch Box at either end. The two comparisons are joined by ||, so a
    // link from a box to itself adds 1, not 2.
    int LinksOf(const TvQDTable *Box) const
    {
        int n = 0;
        for (TvQDFloatObject *obj : wa.Links) {
            // Links is a list of the base type; the cast relies on it holding nothing but TvQDLink
            // objects.
            auto *link = static_cast<TvQDLink *>(obj);
            n += link->FromTable == Box || link->ToTable == Box;
        }
        return n;
    }
};

} // namespace

// One long scenario in which each step builds on the boxes left by the step before. orders is
// added after customers and items, so its arrival has to find a key going out, a key coming in and
// a key to itself.
TEST(DesignerContentsServer, TablesAndTheirKeys)
{
    ServerSheet s;
    // The order of creation matters: InnoDB accepts a foreign key when the table it refers to is
    // there, so customers comes before orders and orders before items.
    s.server.exec(QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY) ENGINE=InnoDB"));
    s.server.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, parent_id INT, "
                                 "CONSTRAINT fk_customer FOREIGN KEY (customer_id) REFERENCES customers (id), "
                                 "CONSTRAINT fk_parent FOREIGN KEY (parent_id) REFERENCES orders (id)) ENGINE=InnoDB"));
    s.server.exec(QStringLiteral("CREATE TABLE items (id INT PRIMARY KEY, order_id INT, "
                                 "CONSTRAINT fk_order FOREIGN KEY (order_id) REFERENCES orders (id)) ENGINE=InnoDB"));
    ASSERT_TRUE(s.Open());

    // A missing table: one line naming the table and the registration.
    EXPECT_EQ(s.wa.AddTable(QStringLiteral("nothing_here")), nullptr);
    // The whole list is compared, so a second message for the same missing table would fail here
    // too.
    EXPECT_EQ(s.errors, QStringList({QStringLiteral("Table nothing_here not found in %1").arg(s.db->Alias())}));
    EXPECT_EQ(s.wa.ObjectCount(), 0);

    TvQDTable *customers = s.wa.AddTable(QStringLiteral("customers"));
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(customers->FieldsList()->Count(), 1);
    // The same table again: the box there is selected, nothing is added.
    TvQDTable *items = s.wa.AddTable(QStringLiteral("items"));
    // With the selection emptied first, finding customers selected below can only be the work of
    // the second AddTable.
    s.wa.ClearSelection();
    // A null result here means that no new box was made, not that the table is missing.
    EXPECT_EQ(s.wa.AddTable(QStringLiteral("customers")), nullptr);
    EXPECT_EQ(s.wa.ObjectCount(), 2);
    EXPECT_EQ(s.wa.Selection, QList<TvQDPlotObject *>({customers}));
    EXPECT_TRUE(s.wa.Links.isEmpty()) << "neither key's other table is on the diagram";

    // orders references customers and itself and is referenced by items: three links, each once.
    TvQDTable *orders = s.wa.AddTable(QStringLiteral("orders"));
    ASSERT_NE(orders, nullptr);
    // The three are fk_customer, fk_parent and fk_order. A self reference found both as an
    // outgoing and as an incoming key would make four.
    ASSERT_EQ(s.wa.Links.size(), 3);
    // FindLink takes the table that holds the key first and the referenced table second. The
    // direction counts: customers to orders finds nothing further down, although a link joins
    // these two boxes.
    TvQDLink *toCustomers = s.wa.FindLink(QStringLiteral("orders"), QStringLiteral("customers"));
    TvQDLink *self = s.wa.FindLink(QStringLiteral("orders"), QStringLiteral("orders"));
    TvQDLink *fromItems = s.wa.FindLink(QStringLiteral("items"), QStringLiteral("orders"));
    ASSERT_NE(toCustomers, nullptr);
    ASSERT_NE(self, nullptr);
    ASSERT_NE(fromItems, nullptr);
    EXPECT_EQ(toCustomers->Name(), QStringLiteral("fk_customer"));
    EXPECT_EQ(toCustomers->KeyFields, QStringLiteral("`customer_id`"));
    EXPECT_EQ(toCustomers->RefFields, QStringLiteral("`id`"));
    EXPECT_EQ(fromItems->Name(), QStringLiteral("fk_order"));
    EXPECT_EQ(s.wa.FindLink(QStringLiteral("customers"), QStringLiteral("orders")), nullptr);
    EXPECT_FALSE(toCustomers->ReadOnly);

    // Colours: a removed and re-added table gets its links' colours back...
    toCustomers->SetColor(clRed);
    // The link pointers taken above are stale from here on, so the later checks look the links up
    // again by their table names.
    s.wa.RemoveTable(orders);
    EXPECT_TRUE(s.wa.Links.isEmpty());
    EXPECT_EQ(s.LinksOf(customers), 0);
    orders = s.wa.AddTable(QStringLiteral("orders"));
    ASSERT_EQ(s.wa.Links.size(), 3);
    EXPECT_EQ(s.wa.FindLink(QStringLiteral("orders"), QStringLiteral("customers"))->Color(), clRed);
    EXPECT_EQ(s.wa.FindLink(QStringLiteral("items"), QStringLiteral("orders"))->Color(), s.wa.DefaultLinkColor);
    // ...unless another table's removal came between.
    s.wa.FindLink(QStringLiteral("orders"), QStringLiteral("customers"))->SetColor(clRed);
    s.wa.RemoveTable(orders);
    // This second removal displaces the colours remembered for orders. items stays off the
    // diagram, so orders returns with two links, to customers and to itself.
    s.wa.RemoveTable(items);
    orders = s.wa.AddTable(QStringLiteral("orders"));
    EXPECT_EQ(s.wa.FindLink(QStringLiteral("orders"), QStringLiteral("customers"))->Color(), s.wa.DefaultLinkColor);

    // A key added on the server appears when the box is refreshed.
    s.server.exec(QStringLiteral("ALTER TABLE customers ADD COLUMN first_order INT, "
                                 "ADD CONSTRAINT fk_first FOREIGN KEY (first_order) REFERENCES orders (id)"));
    customers->Refresh();
    // Refresh queues the rebuilding of the links; without a turn of the event loop the new key
    // would not be there yet.
    QCoreApplication::processEvents();
    EXPECT_NE(s.wa.FindLink(QStringLiteral("customers"), QStringLiteral("orders")), nullptr);
    // One link is fk_customer coming in from orders, the other is the new fk_first going out to
    // it.
    EXPECT_EQ(s.LinksOf(customers), 2);
}

// Both databases have a table named orders and the local one is on the diagram, so a match by
// table name alone would draw a wrong link.
TEST(DesignerContentsServer, KeyIntoAnotherDatabaseLinksNoBox)
{
    // Declared before the sheet and therefore destroyed after it, as the sheet's notes table
    // refers into this database.
    TestDatabase other;
    other.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY) ENGINE=InnoDB"));
    ServerSheet s;
    s.server.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY) ENGINE=InnoDB"));
    s.server.exec(QStringLiteral("CREATE TABLE notes (id INT PRIMARY KEY, order_id INT, "
                                 "CONSTRAINT fk_remote FOREIGN KEY (order_id) REFERENCES `%1`.orders (id)) "
                                 "ENGINE=InnoDB")
                      .arg(other.name()));
    ASSERT_TRUE(s.Open());
    s.wa.AddTable(QStringLiteral("orders"));
    TvQDTable *notes = s.wa.AddTable(QStringLiteral("notes"));
    ASSERT_NE(notes, nullptr);
    // The key itself is still listed on the box and marked as foreign; it is just not turned into
    // a link.
    ASSERT_EQ(notes->ForeignKeys.size(), 1);
    EXPECT_TRUE(notes->ForeignKeys.at(0).ForeignDatabase);
    EXPECT_TRUE(s.wa.Links.isEmpty());
}

// items refers to the lower-case orders, and both spellings have a box. A lookup that ignored case
// could attach the link to the wrong box or make two of them.
TEST(DesignerContentsServer, NamesThatDifferByCaseAreDifferentTables)
{
    ServerSheet s;
    // The test server keeps the case of table names, as servers on Linux do by default.
    ASSERT_EQ(s.server.scalar(QStringLiteral("SELECT @@lower_case_table_names")), QStringLiteral("0"));
    s.server.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY) ENGINE=InnoDB"));
    // A server that folds table names would refuse this as a duplicate, which is why the setting
    // is asserted first.
    s.server.exec(QStringLiteral("CREATE TABLE Orders (id INT PRIMARY KEY) ENGINE=InnoDB"));
    s.server.exec(QStringLiteral("CREATE TABLE items (id INT PRIMARY KEY, order_id INT, "
                                 "CONSTRAINT fk_o FOREIGN KEY (order_id) REFERENCES orders (id)) ENGINE=InnoDB"));
    ASSERT_TRUE(s.Open());
    TvQDTable *lower = s.wa.AddTable(QStringLiteral("orders"));
    TvQDTable *upper = s.wa.AddTable(QStringLiteral("Orders"));
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    s.wa.AddTable(QStringLiteral("items"));
    ASSERT_EQ(s.wa.Links.size(), 1);
    EXPECT_EQ(s.LinksOf(upper), 0);
    EXPECT_EQ(s.LinksOf(lower), 1);
}

// Delete on the diagram takes boxes away and must not be mistaken for dropping tables, even with a
// foreign key between the two.
TEST(DesignerContentsServer, DeleteClosesBoxesWithoutAStatement)
{
    ServerSheet s;
    s.server.exec(QStringLiteral("CREATE TABLE a (id INT PRIMARY KEY) ENGINE=InnoDB"));
    s.server.exec(QStringLiteral("CREATE TABLE b (id INT PRIMARY KEY, a_id INT, "
                                 "CONSTRAINT fk_b FOREIGN KEY (a_id) REFERENCES a (id)) ENGINE=InnoDB"));
    ASSERT_TRUE(s.Open());
    s.wa.AddTable(QStringLiteral("a"));
    s.wa.AddTable(QStringLiteral("b"));
    s.wa.SelectAll();
    ASSERT_EQ(s.wa.SelectedCount(), 2);
    s.wa.setFocus();
    // Created after the boxes have loaded, so the statements that read the tables are not in the
    // log and whatever it shows comes from the key press.
    MonitorLog log;
    QTest::keyClick(s.wa.viewport(), Qt::Key_Delete);
    // The key press only queues the closing; the boxes go when the queue runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(s.wa.ObjectCount(), 0);
    EXPECT_TRUE(s.wa.Links.isEmpty());
    EXPECT_TRUE(log.Sent().isEmpty()) << log.Sent().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(s.server.column(QStringLiteral("SHOW TABLES")), QStringList({"a", "b"}));
}
