// The query builder against the real server: statements set as its text come back as boxes and
// links made from the tables' real columns, and its text returns the rows of the statement set.
#include "tests/support/TestSupport.h"
#include "tests/support/DbTestSupport.h"
#include "tests/visual/QBRoundTripStatements.h"
#include "tests/visual/QBRoundTripTables.h"
#include "tests/visual/QBServerRows.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "visual/querybuilder/QBUtils.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {
// One database with the round-trip tables serves the whole suite, while googletest builds a new
// fixture, and with it a new connection and builder, for each test. A test therefore has to leave
// the tables as it found them, since a later one reads the same rows.
class QueryBuilderServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        db = new TestDatabase;
        CreateRoundTripTables(*db);
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }

    QueryBuilderServer()
    {
        ConfigureConnection(connection, db->name());
        // The connection has to be open before a statement is set: SetSQL asks OnGetTableFields
        // for the columns of its tables, and that handler queries through this session.
        connection.Connect();
        // As the builder window asks: the table's columns from an empty result.
        b.OnGetTableFields = [this](const QString &Table, std::optional<TQBColumns> &DataSet,
                                    std::optional<TQBColumns> &) {
            QStringList parts;
            // The name is quoted part by part: shop.my orders becomes `shop`.`my orders`, where
            // quoting it whole would name a single table with a dot in it. A backquote inside a
            // part is doubled, which is how MySQL escapes it.
            for (const QString &part : Table.split(QLatin1Char('.')))
                parts << QLatin1Char('`') + TabsToDots(part).replace(QLatin1Char('`'), QStringLiteral("``")) +
                             QLatin1Char('`');
            DbQuery q(&connection.Session(), DbQuery::ErrorMode::Quiet);
            // LIMIT 0 yields the column descriptions without reading rows. When the open fails,
            // DataSet keeps no value and the builder gets no columns for that table.
            if (q.Open(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(parts.join(QLatin1Char('.')))))
                DataSet = QBColumnsOf(q);
        };
        b.SetOnParserError([this](TPersistent *, const QString &Message, const QString &, int, int) {
            errors << Message;
        });
        b.Loaded();
    }

    // Boxes front last, each as name: checked lines.
    QStringList boxes() const
    {
        QStringList out;
        for (const TQBTable *t : b.WorkArea()->Tables()) {
            QStringList checked;
            for (const TQBListItem *l : t->Lines())
                if (l->Checked())
                    checked << l->Name();
            // Tables() starts with the box added last, so prepending restores the order of the
            // FROM clause. A box with nothing checked still gives its name, colon and blank, as in
            // "emp: ", and the expected lists rely on that.
            out.prepend(t->GetName() + QStringLiteral(": ") + checked.join(QLatin1Char(',')));
        }
        return out;
    }
    QStringList links() const
    {
        QStringList out;
        // A link reads as its hint followed by the kind of its join, for example "c.id=o.cust id
        // 0" for an inner join and a trailing 1 for a LEFT JOIN.
        for (const TQBLink *l : b.WorkArea()->Links())
            out << QStringLiteral("%1 %2").arg(l->GetHint()).arg(l->Join()->Kind);
        return out;
    }

    static TestDatabase *db;
    // Declared before the builder and so destroyed after it: the builder's column handler uses
    // this connection for as long as the builder lives.
    DbConnection connection;
    TMySQLQueryBuilder b;
    QStringList errors;
};
TestDatabase *QueryBuilderServer::db = nullptr;
} // namespace

TEST_F(QueryBuilderServer, RoundTripStatementsGiveBoxesAndTheSameRows)
{
    for (const TRoundTrip &c : RoundTripStatements) {
        if (c.refused)
            continue;
        const QString sql = QString::fromUtf8(c.sql);
        bool ok = false;
        // The original statement runs first and must succeed, otherwise there would be no rows to
        // hold the builder's version against.
        QStringList expected = ServerRows(db->handle(), sql, ok);
        ASSERT_TRUE(ok) << c.sql;
        errors.clear();
        b.SetSQL(sql);
        ASSERT_TRUE(errors.isEmpty()) << c.sql << ": " << errors.join(' ').toStdString();
        EXPECT_FALSE(b.WorkArea()->Tables().isEmpty()) << c.sql;
        const QString written = b.GetSQL();
        QStringList rows = ServerRows(db->handle(), written, ok);
        ASSERT_TRUE(ok) << c.sql << "\nwritten as\n" << written.toStdString() << "\n" << rows.value(0).toStdString();
        // SQL promises no row order without ORDER BY, and the rewritten text may be executed
        // differently, so unless the entry is marked as ordered both lists are sorted before they
        // are compared.
        if (!c.ordered) {
            rows.sort();
            expected.sort();
        }
        EXPECT_EQ(rows, expected) << c.sql << "\nwritten as\n" << written.toStdString();
    }
}

TEST_F(QueryBuilderServer, BoxesLinesAndLinksFollowTheStatement)
{
    // Links come from ON conditions; a comparison in WHERE leaves the list empty. The side of the
    // table named earlier in FROM is put first, which can mirror the comparison: o.`order id` >
    // c.`order` is expected as c.order<o.order id. Unquoted names match whatever their case, so
    // NAME checks the line name.
    struct Case {
        const char *sql;
        QStringList boxes;
        QStringList links;
    } cases[] = {
        {"SELECT id, name FROM cust", {"cust: id,name"}, {}},
        {"SELECT c.name, o.amount FROM cust c, `my orders` o WHERE o.`cust id` = c.id",
         {"c: name", "o: amount"}, {}},
        {"SELECT c.name, o.`order id`, i.sku FROM cust c JOIN `my orders` o ON o.`cust id` = c.id "
         "LEFT JOIN items i ON i.order_id = o.`order id`",
         {"c: name", "o: order id", "i: sku"},
         {"c.id=o.cust id 0", "o.order id=i.order_id 1"}},
        {"SELECT e.name, b.name AS boss FROM emp e LEFT JOIN emp b ON b.id = e.boss",
         {"e: name", "b: name"}, {"e.boss=b.id 1"}},
        {"SELECT c.name, o.amount FROM cust c JOIN `my orders` o ON c.id = o.`cust id` AND o.`order id` > c.`order`",
         {"c: name", "o: amount"}, {"c.id=o.cust id 0", "c.order<o.order id 0"}},
        {"SELECT NAME, Amount FROM cust, `my orders` WHERE `cust id` = id", {"cust: name", "my orders: amount"}, {}},
    };
    for (const Case &c : cases) {
        errors.clear();
        b.SetSQL(QString::fromUtf8(c.sql));
        EXPECT_TRUE(errors.isEmpty()) << c.sql << errors.join(' ').toStdString();
        EXPECT_EQ(boxes(), c.boxes) << c.sql;
        EXPECT_EQ(links(), c.links) << c.sql;
    }
}

TEST_F(QueryBuilderServer, UnknownOrAmbiguousColumnsAreKeptAsTheServerWouldRefuseThem)
{
    // A column of the one table that lacks it is reported; one written without a qualifier where
    // none or several tables have it stays bare, so that the server says what is wrong with it.
    struct Case {
        const char *sql;
        const char *error;
        QStringList boxes;
        const char *written;
        bool runs;
    } cases[] = {
        {"SELECT nope FROM cust", "Field 'nope' not found.", {}, "SELECT cust.nope FROM cust", false},
        {"SELECT c.nope FROM cust c", "Field 'nope' not found.", {}, "SELECT c.nope FROM cust c", false},
        {"SELECT id FROM cust, emp", "", {"cust: ", "emp: "}, "SELECT id FROM cust, emp", false},
        {"SELECT nope, emp.boss FROM cust c, emp", "", {"c: ", "emp: boss"}, "SELECT nope, emp.boss FROM cust c, emp",
         false},
        {"SELECT NAME, c.id FROM cust c JOIN `my orders` o ON o.`cust id` = c.id", "", {"c: id,name", "o: "},
         "SELECT c.NAME, c.id FROM cust c INNER JOIN `my orders` o ON (c.id = o.`cust id`)", true},
    };
    for (const Case &c : cases) {
        errors.clear();
        b.SetSQL(QString::fromUtf8(c.sql));
        EXPECT_EQ(errors.join(' '), QString::fromUtf8(c.error)) << c.sql;
        // An empty list here means that the boxes are not checked for this case, not that none are
        // expected. It is used for the two statements that report an error.
        if (!c.boxes.isEmpty())
            EXPECT_EQ(boxes(), c.boxes) << c.sql;
        EXPECT_EQ(b.GetSQL().simplified(), QString::fromUtf8(c.written)) << c.sql;
        // Starts as true so that a refused statement passes only if ServerRows itself turns it to
        // false.
        bool ok = true;
        ServerRows(db->handle(), b.GetSQL(), ok);
        EXPECT_EQ(ok, c.runs) << c.sql;
    }
}

TEST_F(QueryBuilderServer, ATriangleOfLinksRuns)
{
    b.SetSQL(QStringLiteral("SELECT c.name FROM cust c"));
    TQBWorkArea *area = b.WorkArea();
    std::optional<TQBColumns> orders, items, unused;
    b.OnGetTableFields(QStringLiteral("my orders"), orders, unused);
    b.OnGetTableFields(QStringLiteral("items"), items, unused);
    TQBTable *c = b.TableList()->FindByName("c");
    TQBTable *o = area->AddTable(QStringLiteral("my orders"), QStringLiteral("o"), &*orders);
    TQBTable *i = area->AddTable(QStringLiteral("items"), QString(), &*items);
    ASSERT_TRUE(c && o && i);
    ASSERT_TRUE(area->AddLink(c, o, c->FindLine("id"), o->FindLine("cust id")));
    ASSERT_TRUE(area->AddLink(o, i, o->FindLine("order id"), i->FindLine("order_id")));
    // The third link closes the ring cust, orders, items. A chain of joins has no place for a
    // third JOIN here, so its condition has to end up beside another one, as in the ON of items in
    // the expected statement below.
    TQBLink *closing = area->AddLink(i, c, i->FindLine("qty"), c->FindLine("order"));
    ASSERT_TRUE(closing);
    // Checking sku after the statement has been set appends it to the select list, which gives the
    // order c.name, i.sku that the expected rows have.
    i->FindLine("sku")->SetChecked(true);
    const QString sql = b.GetSQL();
    bool ok = false;
    const QStringList rows = ServerRows(db->handle(), sql, ok);
    ASSERT_TRUE(ok) << sql.toStdString() << rows.value(0).toStdString();
    const QStringList expected = ServerRows(
        db->handle(),
        QStringLiteral("SELECT c.name, i.sku FROM cust c JOIN `my orders` o ON c.id = o.`cust id` "
                       "JOIN items i ON o.`order id` = i.order_id AND i.qty = c.`order`"),
        ok);
    EXPECT_EQ(rows, expected) << sql.toStdString();
}
