// Hand-built query models against the real server: each rendering runs and returns the rows of the
// statement it means, in every word case, with brackets on and off.
#include "tests/support/TestSupport.h"
#include "tests/visual/QBModelTools.h"
#include "tests/visual/QBScanTools.h"
#include "tests/visual/QBServerRows.h"

#include "shell/QBStyles.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tidewell::test;

namespace {
// Runs a table of query models against a live MySQL database and compares each one's rows with
// those of a hand-written statement. The fixture builds one small database per suite and shares it
// through a static pointer, so it must exist before Rows is called. A TCase pairs a function that
// fills a parser with the statement it should equal; Condition and StringValue produce such pairs
// for the repetitive cases. The test gathers the cases, runs each statement once, then rebuilds
// and renders the model under every format setting and compares the rows.
class QBModelServer : public ::testing::Test
{
protected:
    // GoogleTest calls this once before the suite's first test, so the tables are shared. The
    // cases only SELECT from them; a test that wrote here would change the expected rows of those
    // that follow.
    static void SetUpTestSuite()
    {
        db = new TestDatabase;
        db->exec(QStringLiteral("CREATE TABLE cust (id INT PRIMARY KEY, name VARCHAR(40), city VARCHAR(40) NULL)"));
        // Bob's NULL city gives the grouping case a NULL group and makes comparisons with city
        // yield NULL.
        db->exec(QStringLiteral("INSERT INTO cust VALUES (1, 'Ann', 'Oslo'), (2, 'Bob', NULL), (3, 'Cid', 'Bergen'), "
                                "(4, 'Dee', 'Oslo')"));
        db->exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, cust_id INT, amount DECIMAL(8,2) NULL, "
                                "note TEXT NULL)"));
        // Escapes pass through two layers: four backslashes in the source are two in the SQL and
        // one in the stored note, while \\n reaches the server as \n and is stored as a line feed.
        // Order 13 names customer 5, who does not exist, so a left join keeps it and an inner join
        // drops it. Orders 14 and 16 have NULL notes, and 14 has a NULL amount too.
        db->exec(QString::fromUtf8("INSERT INTO orders VALUES (10, 1, 5.00, 'it''s'), (11, 1, 25.50, 'back\\\\slash'), "
                                   "(12, 2, 15.00, 'line1\\nline2'), (13, 5, 30.00, 'caf\xC3\xA9 \xE2\x98\x95'), "
                                   "(14, 3, NULL, NULL), (16, 2, 40.00, NULL), (15, 4, 15.00, 'a''b\\\\c\\nd')"));
        db->exec(QStringLiteral("CREATE TABLE items (order_id INT, sku VARCHAR(10), qty INT)"));
        // Order 10 has two items, so joining it doubles its row. Item Z belongs to order 99, which
        // is not in orders, so a right join to items returns it with NULLs on the left.
        db->exec(QStringLiteral("INSERT INTO items VALUES (10, 'A', 1), (10, 'B', 1), (11, 'A', 5), (12, 'C', 2), "
                                "(99, 'Z', 1)"));
        // Each identifier here needs backticks: blanks in the table name and in `a b`, a doubled
        // backtick for the one inside x`y, and two reserved words as column names.
        db->exec(QStringLiteral("CREATE TABLE `my table` (`a b` INT, `x``y` VARCHAR(20), `order` INT, `select` INT)"));
        db->exec(QStringLiteral("INSERT INTO `my table` VALUES (1, 'q`uote', 2, 3), (2, 'plain', 4, 5)"));
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }

    // The caller must check ok before using the list; the test reuses one ok variable for the
    // expected and the rendered query.
    static QStringList Rows(const QString &sql, bool &ok) { return ServerRows(db->handle(), sql, ok); }

    static TestDatabase *db;
};
// A static data member needs this definition outside the class; it stays null until SetUpTestSuite
// assigns it.
TestDatabase *QBModelServer::db = nullptr;

// One model and the statement it has to match. The two flags default to false, so a plain case
// needs just the first three values.
struct TCase {
    const char *name;
    // Called again for each format setting, always with a fresh parser, so it must add everything
    // the query needs and keep no state between calls.
    std::function<void(TQBMySelectParser &)> build;
    QString statement;
    // True when the statement has an ORDER BY, so that row order is compared; otherwise both lists
    // are sorted first.
    bool ordered = false;
    // States that no rows are expected. Without it, a case whose data matches nothing would fail
    // instead of passing by comparing two empty lists.
    bool empty = false;
};

// The conditions and joins below refer to this table by its alias o, so the alias must stay in
// step with them.
TQBTableDef *Orders(TQBSelectParser &p)
{
    return AddTable(p, QStringLiteral("orders"), QStringLiteral("o"));
}

TQBTableDef *Cust(TQBSelectParser &p)
{
    return AddTable(p, QStringLiteral("cust"), QStringLiteral("c"));
}

// SELECT o.id FROM orders o WHERE <one condition on o.amount or o.note>.
TCase Condition(const char *name, const QString &left, const QString &op, std::initializer_list<QString> values,
                const QString &where)
{
    // An initializer_list does not own its elements, and they are gone by the time the model is
    // built. The vector copy is what the lambda captures.
    const std::vector<QString> list(values);
    // Capturing by value is required because the lambda outlives this call's parameters. Values
    // are added in list order, which matters for BETWEEN: {10, 26} has to match BETWEEN 10 AND 26,
    // which picks orders 11, 12 and 15.
    return {name,
            [=](TQBMySelectParser &p) {
                AddField(Orders(p), QStringLiteral("id"));
                TQBCriterion *c = p.WhereItems()->Add();
                SetItem(c->Expression(), left);
                c->SetOperator(op);
                for (const QString &v : list)
                    SetItem(c->Values()->Add(), v);
            },
            QStringLiteral("SELECT o.id FROM orders o WHERE ") + where};
}

// A string value compared with o.note: the model holds the value, the statement its literal.
TCase StringValue(const char *name, const QString &value, const QString &literal)
{
    // The same value is used twice, as a selected column and as the right side of the comparison,
    // so quoting is checked in both places. For the value it's, the literal is 'it''s' and the one
    // row is order 10. arg() replaces both %1 markers with the literal.
    return {name,
            [=](TQBMySelectParser &p) {
                TQBTableDef *o = Orders(p);
                AddField(o, QStringLiteral("id"));
                AddField(o, value, QStringLiteral("v"), qfkString);
                TQBCriterion *c = p.WhereItems()->Add();
                SetItem(c->Expression(), QStringLiteral("o.note"));
                TQBFunctionDef *v = c->Values()->Add();
                // The raw value goes in as the name, unquoted and unescaped; the string kind marks
                // it as a literal rather than a column.
                v->SetName(value);
                v->SetKind(qfkString);
            },
            QStringLiteral("SELECT o.id, %1 AS v FROM orders o WHERE o.note = %1").arg(literal)};
}
} // namespace

TEST_F(QBModelServer, RenderingsReturnTheRowsOfTheirStatements)
{
    // Stops here when there is no connection, since every query below needs the handle.
    ASSERT_NE(db->handle(), nullptr);
    const QString dbName = db->name();
    // Makes a builder for orders joined to cust in which only the join type differs: the cases
    // pair 0 with INNER, 1 with LEFT and 2 with RIGHT. Left join adds order 13 with a NULL name to
    // the six inner rows.
    const auto joinPair = [](quint8 type) {
        return [type](TQBMySelectParser &p) {
            TQBTableDef *o = Orders(p);
            TQBTableDef *c = Cust(p);
            AddField(o, QStringLiteral("id"));
            AddField(c, QStringLiteral("name"));
            AddJoin(o, QStringLiteral("cust_id"), QStringLiteral("c"), QStringLiteral("id"), type);
        };
    };
    // Puts one condition in the outer group and two in an inner group, so the pair of kinds
    // decides the operators, the NOTs and the brackets. All of (any) returns order 11 alone, while
    // any of (all) returns 10, 11 and 16; a lost bracket or swapped operator shows up in the rows.
    const auto nested = [](TQBGroupKind outer, TQBGroupKind inner) {
        return [=](TQBMySelectParser &p) {
            AddField(Orders(p), QStringLiteral("id"));
            TQBWhereItems *w = p.WhereItems();
            w->SetGroupKind(outer);
            AddCondition(w, QStringLiteral("o.cust_id"), QStringLiteral("="), {QStringLiteral("1")});
            TQBCriterions *g = AddGroup(w, inner);
            AddCondition(g, QStringLiteral("o.amount"), QStringLiteral(">"), {QStringLiteral("10")});
            AddCondition(g, QStringLiteral("o.note"), QStringLiteral("IS NULL"));
        };
    };
    // Holds the IS NULL test on o.note, the same condition that nested puts last in the inner
    // group.
    const QString notNull = QStringLiteral("o.note IS NULL");
    std::vector<TCase> cases = {
        {"inner join", joinPair(0), "SELECT o.id, c.name FROM orders o INNER JOIN cust c ON o.cust_id = c.id"},
        {"left join", joinPair(1), "SELECT o.id, c.name FROM orders o LEFT JOIN cust c ON o.cust_id = c.id"},
        {"right join", joinPair(2), "SELECT o.id, c.name FROM orders o RIGHT JOIN cust c ON o.cust_id = c.id"},
        {"chain",
         [](TQBMySelectParser &p) {
             TQBTableDef *c = Cust(p);
             TQBTableDef *o = Orders(p);
             TQBTableDef *i = AddTable(p, QStringLiteral("items"), QStringLiteral("i"));
             AddField(c, QStringLiteral("name"));
             AddField(i, QStringLiteral("sku"));
             AddJoin(c, QStringLiteral("id"), QStringLiteral("o"), QStringLiteral("cust_id"));
             // Type 1 makes this second join a left join, so orders 14, 15 and 16 stay with a NULL
             // sku, while order 13 is already dropped by the inner join before it.
             AddJoin(o, QStringLiteral("id"), QStringLiteral("i"), QStringLiteral("order_id"), 1);
         },
         "SELECT c.name, i.sku FROM cust c JOIN orders o ON c.id = o.cust_id LEFT JOIN items i ON o.id = i.order_id"},
        {"joins in the order made",
         [](TQBMySelectParser &p) {
             TQBTableDef *o = Orders(p);
             TQBTableDef *c = Cust(p);
             TQBTableDef *i = AddTable(p, QStringLiteral("items"), QStringLiteral("i"));
             AddField(o, QStringLiteral("id"));
             AddField(c, QStringLiteral("name"));
             AddField(i, QStringLiteral("sku"));
             AddJoin(o, QStringLiteral("cust_id"), QStringLiteral("c"), QStringLiteral("id"), 1);
             // The right join comes last and keeps item Z, whose order and customer columns are
             // both NULL.
             AddJoin(o, QStringLiteral("id"), QStringLiteral("i"), QStringLiteral("order_id"), 2);
         },
         "SELECT o.id, c.name, i.sku FROM orders o LEFT JOIN cust c ON o.cust_id = c.id "
         "RIGHT JOIN items i ON o.id = i.order_id"},
        {"conditions joined by AND",
         [](TQBMySelectParser &p) {
             TQBTableDef *o = Orders(p);
             TQBTableDef *i = AddTable(p, QStringLiteral("items"), QStringLiteral("i"));
             AddField(o, QStringLiteral("id"));
             AddField(i, QStringLiteral("sku"));
             AddJoin(o, QStringLiteral("id"), QStringLiteral("i"), QStringLiteral("order_id"));
             // A second join between the same two tables must add to the ON clause. With both
             // conditions, order 10 matches items A and B and order 12 matches C; order 11 falls
             // out because its customer is 1 and the quantity is 5.
             AddJoin(o, QStringLiteral("cust_id"), QStringLiteral("i"), QStringLiteral("qty"));
         },
         "SELECT o.id, i.sku FROM orders o JOIN items i ON o.id = i.order_id AND o.cust_id = i.qty"},
        {"tables joined to each other",
         [](TQBMySelectParser &p) {
             TQBTableDef *o = Orders(p);
             TQBTableDef *c = Cust(p);
             AddField(o, QStringLiteral("id"));
             AddJoin(o, QStringLiteral("cust_id"), QStringLiteral("c"), QStringLiteral("id"));
             // This join runs back from cust to orders, yet both tables may appear just once in
             // FROM, so its condition belongs in the same ON clause. Orders 10, 11 and 15 remain:
             // a NULL city or note makes <> yield NULL, which drops the row.
             AddJoin(c, QStringLiteral("city"), QStringLiteral("o"), QStringLiteral("note"), 0, QStringLiteral("<>"));
         },
         "SELECT o.id FROM orders o JOIN cust c ON o.cust_id = c.id AND c.city <> o.note"},
        {"all of (any)", nested(qgkAll, qgkAny), "SELECT o.id FROM orders o WHERE o.cust_id = 1 AND (o.amount > 10 OR " + notNull + ")"},
        {"any of (all)", nested(qgkAny, qgkAll), "SELECT o.id FROM orders o WHERE o.cust_id = 1 OR (o.amount > 10 AND " + notNull + ")"},
        {"none of (not all)", nested(qgkNone, qgkNotAll),
         "SELECT o.id FROM orders o WHERE NOT (o.cust_id = 1 OR NOT (o.amount > 10 AND " + notNull + "))"},
        {"not all of (none)", nested(qgkNotAll, qgkNone),
         "SELECT o.id FROM orders o WHERE NOT (o.cust_id = 1 AND NOT (o.amount > 10 OR " + notNull + "))"},
        {"not of (all)",
         [](TQBMySelectParser &p) {
             AddField(Orders(p), QStringLiteral("id"));
             // The outer NOT holds nothing but the inner group, so it must negate the whole AND.
             // Only order 11 is excluded; order 14 stays, because its customer test is false and
             // its NULL amount cannot change that.
             p.WhereItems()->SetGroupKind(qgkNot);
             TQBCriterions *g = AddGroup(p.WhereItems(), qgkAll);
             AddCondition(g, QStringLiteral("o.cust_id"), QStringLiteral("="), {QStringLiteral("1")});
             AddCondition(g, QStringLiteral("o.amount"), QStringLiteral(">"), {QStringLiteral("10")});
         },
         "SELECT o.id FROM orders o WHERE NOT (o.cust_id = 1 AND o.amount > 10)"},
        Condition("=", "o.amount", "=", {"15"}, "o.amount = 15"),
        Condition("<>", "o.amount", "<>", {"15"}, "o.amount <> 15"),
        Condition("<", "o.amount", "<", {"15"}, "o.amount < 15"),
        Condition(">", "o.amount", ">", {"15"}, "o.amount > 15"),
        Condition("<=", "o.amount", "<=", {"15"}, "o.amount <= 15"),
        Condition(">=", "o.amount", ">=", {"15"}, "o.amount >= 15"),
        Condition("LIKE", "o.note", "LIKE", {"'%a%'"}, "o.note LIKE '%a%'"),
        Condition("NOT LIKE", "o.note", "NOT LIKE", {"'%a%'"}, "o.note NOT LIKE '%a%'"),
        Condition("IN", "o.amount", "IN", {"5", "15"}, "o.amount IN (5, 15)"),
        Condition("NOT IN", "o.amount", "NOT IN", {"5", "15"}, "o.amount NOT IN (5, 15)"),
        Condition("BETWEEN", "o.amount", "BETWEEN", {"10", "26"}, "o.amount BETWEEN 10 AND 26"),
        Condition("NOT BETWEEN", "o.amount", "NOT BETWEEN", {"10", "26"}, "o.amount NOT BETWEEN 10 AND 26"),
        Condition("IS NULL", "o.amount", "IS NULL", {}, "o.amount IS NULL"),
        Condition("IS NOT NULL", "o.amount", "IS NOT NULL", {}, "o.amount IS NOT NULL"),
        StringValue("quote", "it's", "'it''s'"),
        StringValue("backslash", "back\\slash", "'back\\\\slash'"),
        StringValue("line break", "line1\nline2", "'line1\\nline2'"),
        StringValue("UTF-8", QString::fromUtf8("caf\xC3\xA9 \xE2\x98\x95"), QString::fromUtf8("'caf\xC3\xA9 \xE2\x98\x95'")),
        StringValue("all at once", "a'b\\c\nd", "'a''b\\\\c\\nd'"),
        {"names with blanks, backticks and reserved words",
         [](TQBMySelectParser &p) {
             // The aliases are reserved words as well, so they need quoting wherever they are
             // written, including in the ORDER BY reference to `from`.
             TQBTableDef *t = AddTable(p, QStringLiteral("my table"), QStringLiteral("from"));
             AddField(t, QStringLiteral("a b"));
             AddField(t, QStringLiteral("x`y"), QStringLiteral("group"));
             AddField(t, QStringLiteral("order"), QStringLiteral("select"));
             AddField(t, QStringLiteral("select"));
             // The 1 asks for descending order, as the statement's DESC shows: the row with 2 in
             // `a b` comes first.
             p.OrderByItems()->AddItem(QStringLiteral("`from`.`a b`"), 1);
         },
         "SELECT `a b`, `x``y`, `order`, `select` FROM `my table` ORDER BY `a b` DESC", true},
        {"database-qualified table",
         [dbName](TQBMySelectParser &p) {
             // Database and table arrive in one name and no alias is given, so the rendering must
             // treat the dot as a separator and not as part of a quoted name.
             TQBTableDef *c = AddTable(p, dbName + QStringLiteral(".cust"));
             AddField(c, QStringLiteral("name"));
             AddField(c, QStringLiteral("city"));
         },
         "SELECT name, city FROM cust"},
        {"GROUP BY derived",
         [](TQBMySelectParser &p) {
             TQBTableDef *o = Orders(p);
             TQBTableDef *c = Cust(p);
             AddField(c, QStringLiteral("city"));
             // No GROUP BY item is set: the aggregate beside a plain column has to bring in GROUP
             // BY c.city. The groups are Oslo with 3, Bergen with 1 and NULL with 2.
             AddCall(o, QStringLiteral("COUNT"), {QStringLiteral("id")}, QStringLiteral("n"));
             AddJoin(o, QStringLiteral("cust_id"), QStringLiteral("c"), QStringLiteral("id"));
         },
         "SELECT c.city, COUNT(o.id) AS n FROM orders o JOIN cust c ON o.cust_id = c.id GROUP BY c.city"},
        {"GROUP BY read",
         [](TQBMySelectParser &p) {
             AddCall(Orders(p), QStringLiteral("COUNT"), {QStringLiteral("*")});
             // The grouping column is not selected, so it can come only from this explicit item.
             // The result is one count per customer id: 2, 2, 1, 1 and 1.
             p.GroupByItems()->Add(QStringLiteral("o.cust_id"));
         },
         "SELECT COUNT(*) FROM orders GROUP BY cust_id"},
        {"GROUP BY read without aggregates",
         [](TQBMySelectParser &p) {
             AddField(Orders(p), QStringLiteral("cust_id"));
             // Grouping without an aggregate leaves one row per customer id, which is why DISTINCT
             // serves as the equivalent statement.
             p.GroupByItems()->Add(QStringLiteral("cust_id"));
         },
         "SELECT DISTINCT cust_id FROM orders"},
        {"HAVING alone",
         [](TQBMySelectParser &p) {
             AddCall(Orders(p), QStringLiteral("COUNT"), {QStringLiteral("*")});
             // Without GROUP BY the whole table is one group of 7 rows; 7 > 100 is false, so the
             // result is empty.
             AddCondition(p.HavingItems(), QStringLiteral("COUNT(*)"), QStringLiteral(">"), {QStringLiteral("100")});
         },
         "SELECT COUNT(*) FROM orders HAVING COUNT(*) > 100", false, true},
        {"HAVING with GROUP BY",
         [](TQBMySelectParser &p) {
             TQBTableDef *o = Orders(p);
             AddField(o, QStringLiteral("cust_id"));
             // The function name is lower case in both the field and the HAVING condition, and
             // GROUP BY cust_id again has to be derived. Customers 1 and 2 pass, with two orders
             // each.
             AddCall(o, QStringLiteral("count"), {QStringLiteral("*")}, QStringLiteral("n"));
             AddCondition(p.HavingItems(), QStringLiteral("count(*)"), QStringLiteral(">"), {QStringLiteral("1")});
         },
         "SELECT cust_id, COUNT(*) FROM orders GROUP BY cust_id HAVING COUNT(*) > 1"},
    };
    const struct {
        const char *name;
        bool has;
        quint64 count, offset;
        const char *limit;
    } limits[] = {{"LIMIT n", true, 2, 0, "LIMIT 2"},
                  {"LIMIT m, n", true, 2, 1, "LIMIT 1, 2"},
                  {"LIMIT 0", true, 0, 0, "LIMIT 0"},
                  {"LIMIT m, 0", true, 0, 3, "LIMIT 3, 0"}};
    // A count of zero marks the case as empty. The others keep their order, since a limit picks
    // definite rows only after sorting: LIMIT 1, 2 gives orders 11 and 12.
    for (const auto &l : limits)
        cases.push_back({l.name,
                         [l](TQBMySelectParser &p) {
                             AddField(Orders(p), QStringLiteral("id"));
                             p.OrderByItems()->Add(QStringLiteral("o.id"));
                             // SetLimit takes the count first, whereas MySQL writes the offset
                             // first in LIMIT m, n.
                             p.MySQLOptions()->SetLimit(l.count, l.offset);
                         },
                         QStringLiteral("SELECT id FROM orders ORDER BY id ") + QString::fromLatin1(l.limit), true,
                         l.count == 0});
    cases.push_back({"DISTINCTROW",
                     [](TQBMySelectParser &p) {
                         AddField(Orders(p), QStringLiteral("cust_id"));
                         // MySQL treats DISTINCTROW as a synonym of DISTINCT, so the plain keyword
                         // serves as the expected statement.
                         p.MySQLOptions()->DistinctKind = qmdDistinctRow;
                     },
                     "SELECT DISTINCT cust_id FROM orders"});
    cases.push_back({"option words",
                     [](TQBMySelectParser &p) {
                         AddField(Orders(p), QStringLiteral("cust_id"));
                         // These options influence how the server runs the query, not which rows
                         // it returns, and ALL keeps duplicates, so the statement without them
                         // must give the same seven rows.
                         for (TQBMySQLModifier m : {qmoHighPriority, qmoBufferResult, qmoStraightJoin, qmoSmallResult})
                             p.MySQLOptions()->Modifiers.include(m);
                         p.MySQLOptions()->DistinctKind = qmdAll;
                     },
                     "SELECT cust_id FROM orders"});
    cases.push_back({"big result",
                     [](TQBMySelectParser &p) {
                         AddField(Orders(p), QStringLiteral("cust_id"));
                         p.MySQLOptions()->Modifiers.include(qmoBigResult);
                         p.MySQLOptions()->DistinctKind = qmdDistinct;
                     },
                     "SELECT DISTINCT cust_id FROM orders"});

    for (const TCase &c : cases) {
        bool ok = false;
        QStringList expected = Rows(c.statement, ok);
        // ASSERT ends the whole test, so a statement the server rejects also keeps the later cases
        // from running.
        ASSERT_TRUE(ok) << c.name << ": " << expected.join(QLatin1Char(' ')).toStdString();
        // Guards against an empty comparison: two queries that both return nothing would otherwise
        // match whatever the rendering said.
        EXPECT_EQ(expected.isEmpty(), c.empty) << c.name;
        // Without ORDER BY the server may return rows in any order, so both sides are sorted
        // before comparing.
        if (!c.ordered)
            expected.sort();
        // Four word cases times two bracket settings give eight renderings per case, all held
        // against the one expected list.
        for (TQBFormatMode mode : {qfmAsIs, qfmUpperCase, qfmLowerCase, qfmFirstUpper}) {
            for (bool brackets : {true, false}) {
                // A new parser for every rendering, because build adds tables and fields and would
                // double them in a reused one.
                TQBMySelectParser p;
                c.build(p);
                // The format is set after the model is built and before GetSQL, which renders with
                // these settings.
                p.ScriptFormat()->KeywordsFormat = mode;
                p.ScriptFormat()->FunctionsFormat = mode;
                p.ScriptFormat()->AlwaysBracketConditions = brackets;
                const QString sql = p.GetSQL();
                QStringList rows = Rows(sql, ok);
                ASSERT_TRUE(ok) << c.name << ": " << Visible(sql).toStdString() << "\n" << rows.join(QLatin1Char(' ')).toStdString();
                if (!c.ordered)
                    rows.sort();
                // EXPECT lets the remaining settings and cases run after a mismatch, so one run
                // shows every rendering that differs.
                EXPECT_EQ(rows, expected) << c.name << ": " << Visible(sql).toStdString();
            }
        }
    }
}
