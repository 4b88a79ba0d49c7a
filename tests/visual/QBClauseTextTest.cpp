// The statement text a query model renders: every clause, word case and bracketing, byte for byte.
#include "tests/support/LocaleScope.h"
#include "tests/visual/QBModelTools.h"
#include "tests/visual/QBScanTools.h"

#include "shell/QBStyles.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <functional>
#include <limits>

using namespace tidewell::test;

namespace {
// Sets the case of keywords and function names together, though the model keeps them as two
// separate settings. It may be called after a first GetSQL(): the next call renders the same model
// in the new case.
void SetCase(TQBSelectParser &p, TQBFormatMode mode)
{
    p.ScriptFormat()->KeywordsFormat = mode;
    p.ScriptFormat()->FunctionsFormat = mode;
}

// Both sides of a comparison go through here, so a difference in line breaks or control characters
// shows up in the failure message, and GoogleTest gets a std::string it can print.
std::string Show(const QString &s)
{
    return Visible(s).toStdString();
}

// The model of a statement with every kind of word in it.
void BuildRich(TQBMySelectParser &p)
{
    // The first table has an alias and the second has none, so names must be qualified by "o" for
    // one and by the table's own name "cust" for the other.
    TQBTableDef *o = AddTable(p, QStringLiteral("orders"), QStringLiteral("o"));
    TQBTableDef *c = AddTable(p, QStringLiteral("cust"));
    AddField(o, QStringLiteral("id"));
    // Arguments are given bare. "placed" comes out as o.placed, while the quoted literal '%Y' must
    // stay free of a qualifier.
    AddCall(o, QStringLiteral("date_format"), {QStringLiteral("placed"), QStringLiteral("'%Y'")}, QStringLiteral("y"));
    // The capital C matters: as-is case must give back "Count" here and "count" in HAVING below,
    // which shows that neither spelling is normalised. As an aggregate beside the plain field
    // o.id, it also brings in GROUP BY o.id, which nothing here adds by hand.
    AddCall(c, QStringLiteral("Count"), {QStringLiteral("id")}, QStringLiteral("n"));
    // The last argument is the kind of join. 1 gives LEFT OUTER JOIN here; the Joins test uses 2
    // for RIGHT OUTER, 3 for FULL OUTER, and leaves it out for INNER.
    AddJoin(o, QStringLiteral("cust_id"), QStringLiteral("cust"), QStringLiteral("id"), 1);
    AddCondition(p.WhereItems(), QStringLiteral("o.note"), QStringLiteral("NOT LIKE"), {QStringLiteral("'x%'")});
    // A nested group whose members are joined by OR, inside WHERE items that are joined by AND.
    TQBCriterions *any = AddGroup(p.WhereItems(), qgkAny);
    AddCondition(any, QStringLiteral("cust.city"), QStringLiteral("="), {QStringLiteral("'Oslo'")});
    AddCondition(any, QStringLiteral("cust.city"), QStringLiteral("IS NULL"));
    // Built by hand so that the left side is a real function item with an argument. Its name then
    // follows the function case (COUNT, count, Count).
    TQBCriterion *having = p.HavingItems()->Add();
    having->Expression()->SetName(QStringLiteral("count"));
    having->Expression()->SetKind(qfkFunction);
    SetItem(having->Expression()->Args()->Add(), QStringLiteral("cust.id"));
    having->SetOperator(QStringLiteral("BETWEEN"));
    SetItem(having->Values()->Add(), QStringLiteral("2"));
    SetItem(having->Values()->Add(), QStringLiteral("9"));
    // The 1 asks for descending order. The DESC it writes stays in capitals in all the word cases
    // below, even in lower case.
    p.OrderByItems()->AddItem(QStringLiteral("n"), 1);
    p.OrderByItems()->Add(QStringLiteral("o.id"));
    // Included in the opposite order to the expected text: the renderer has an order of its own,
    // with STRAIGHT_JOIN before HIGH_PRIORITY.
    p.MySQLOptions()->Modifiers.include(qmoHighPriority);
    p.MySQLOptions()->Modifiers.include(qmoStraightJoin);
    p.SetDistinct(true);
    // Count first, then offset. MySQL's comma form puts them the other way round, so this reads
    // LIMIT 5, 10.
    p.MySQLOptions()->SetLimit(10, 5);
}
} // namespace

TEST(QBClauseText, SelectListAndFrom)
{
    TQBSelectParser p;
    TQBTableDef *t = AddTable(p, QStringLiteral("t"));
    // With no fields the select list is a star. In the expected texts "|" stands for a CR LF line
    // break. Note that "SELECT *" ends without a blank, while "SELECT " before a list of fields
    // keeps one.
    EXPECT_EQ(Show(p.GetSQL()), Show(Lines("SELECT *|FROM|  t|")));
    AddField(t, QStringLiteral("a"));
    AddField(t, QStringLiteral("b"));
    EXPECT_EQ(Show(p.GetSQL()), Show(Lines("SELECT |  t.a,|  t.b|FROM|  t|")));
    // The same model is changed and rendered again, so GetSQL() must work from the current state
    // and not from text kept from the call above.
    p.SetDistinct(true);
    SetCase(p, qfmLowerCase);
    EXPECT_EQ(Show(p.GetSQL()), Show(Lines("select distinct |  t.a,|  t.b|from|  t|")));

    // Without select list and FROM entries nothing is written, whatever else the model holds.
    TQBSelectParser empty;
    AddCondition(empty.WhereItems(), QStringLiteral("a"), QStringLiteral("="), {QStringLiteral("1")});
    empty.OrderByItems()->Add(QStringLiteral("a"));
    EXPECT_TRUE(empty.GetSQL().isEmpty());
}

// One statement in the four word cases, with brackets on and off.
TEST(QBClauseText, WordCasesAndBrackets)
{
    // First-upper is not a plain capital on each word. "outer", "like", "null" and the "and"/"or"
    // between conditions stay in lower case, while the And inside BETWEEN is raised. A change to
    // the keyword formatting must keep these differences, as the texts are compared exactly.
    const struct {
        TQBFormatMode mode;
        // Turning brackets off removes the pair around single conditions. The pair around the OR
        // group stays, because the meaning depends on it, and so does the pair after ON.
        bool brackets;
        const char *text;
    } cases[] = {
        {qfmAsIs, true,
         "SELECT STRAIGHT_JOIN HIGH_PRIORITY DISTINCT |  o.id,|  date_format(o.placed, '%Y') AS y,|"
         "  Count(cust.id) AS n|FROM|  orders o|  LEFT OUTER JOIN cust ON (o.cust_id = cust.id)|"
         "WHERE|  (o.note NOT LIKE 'x%') AND |  ((cust.city = 'Oslo') OR |  (cust.city IS NULL))|"
         "GROUP BY|  o.id|HAVING|  (count(cust.id) BETWEEN 2 AND 9)|ORDER BY|  n DESC,|  o.id|LIMIT 5, 10"},
        {qfmUpperCase, true,
         "SELECT STRAIGHT_JOIN HIGH_PRIORITY DISTINCT |  o.id,|  DATE_FORMAT(o.placed, '%Y') AS y,|"
         "  COUNT(cust.id) AS n|FROM|  orders o|  LEFT OUTER JOIN cust ON (o.cust_id = cust.id)|"
         "WHERE|  (o.note NOT LIKE 'x%') AND |  ((cust.city = 'Oslo') OR |  (cust.city IS NULL))|"
         "GROUP BY|  o.id|HAVING|  (COUNT(cust.id) BETWEEN 2 AND 9)|ORDER BY|  n DESC,|  o.id|LIMIT 5, 10"},
        {qfmLowerCase, true,
         "select straight_join high_priority distinct |  o.id,|  date_format(o.placed, '%Y') as y,|"
         "  count(cust.id) as n|from|  orders o|  left outer join cust on (o.cust_id = cust.id)|"
         "where|  (o.note not like 'x%') and |  ((cust.city = 'Oslo') or |  (cust.city is null))|"
         "group by|  o.id|having|  (count(cust.id) between 2 and 9)|order by|  n DESC,|  o.id|limit 5, 10"},
        {qfmFirstUpper, true,
         "Select Straight_Join High_Priority Distinct |  o.id,|  Date_Format(o.placed, '%Y') As y,|"
         "  Count(cust.id) As n|From|  orders o|  Left outer Join cust On (o.cust_id = cust.id)|"
         "Where|  (o.note Not like 'x%') and |  ((cust.city = 'Oslo') or |  (cust.city Is null))|"
         "Group By|  o.id|Having|  (Count(cust.id) Between 2 And 9)|Order By|  n DESC,|  o.id|Limit 5, 10"},
        {qfmAsIs, false,
         "SELECT STRAIGHT_JOIN HIGH_PRIORITY DISTINCT |  o.id,|  date_format(o.placed, '%Y') AS y,|"
         "  Count(cust.id) AS n|FROM|  orders o|  LEFT OUTER JOIN cust ON (o.cust_id = cust.id)|"
         "WHERE|  o.note NOT LIKE 'x%' AND |  (cust.city = 'Oslo' OR |  cust.city IS NULL)|"
         "GROUP BY|  o.id|HAVING|  count(cust.id) BETWEEN 2 AND 9|ORDER BY|  n DESC,|  o.id|LIMIT 5, 10"},
    };
    // A new parser for each case, as BuildRich adds to whatever the model already holds.
    for (const auto &c : cases) {
        TQBMySelectParser p;
        BuildRich(p);
        SetCase(p, c.mode);
        p.ScriptFormat()->AlwaysBracketConditions = c.brackets;
        EXPECT_EQ(Show(p.GetSQL()), Show(Lines(c.text))) << int(c.mode) << c.brackets;
    }
}

TEST(QBClauseText, ConditionGroups)
{
    using Build = std::function<void(TQBWhereItems *)>;
    // Adds the same two conditions to whichever group it gets. WHERE items are themselves a group,
    // so the lambda serves the top level and nested groups alike.
    const auto ab = [](TQBCriterions *g) {
        AddCondition(g, QStringLiteral("a"), QStringLiteral("="), {QStringLiteral("1")});
        AddCondition(g, QStringLiteral("b"), QStringLiteral("="), {QStringLiteral("2")});
    };
    // Each text is what follows "WHERE" and its line break. The kinds differ in the joining word
    // and in the negation: All joins with AND, Any with OR, None is a negated OR, and NotAll a
    // negated AND.
    const struct {
        const char *name;
        bool brackets;
        Build build;
        const char *text;
    } cases[] = {
        {"and", true, [&](TQBWhereItems *w) { ab(w); }, "(a = 1) AND |  (b = 2)|"},
        {"and, no brackets", false, [&](TQBWhereItems *w) { ab(w); }, "a = 1 AND |  b = 2|"},
        {"or group after a condition, no brackets", false,
         [&](TQBWhereItems *w) {
             // AND binds tighter than OR, so the inner brackets must stay even with bracketing
             // off. Without them c = 3 AND a = 1 OR b = 2 would be true for each row where b = 2,
             // whatever c holds.
             AddCondition(w, QStringLiteral("c"), QStringLiteral("="), {QStringLiteral("3")});
             ab(AddGroup(w, qgkAny));
         },
         "c = 3 AND |  (a = 1 OR |  b = 2)|"},
        {"none of one", true,
         [&](TQBWhereItems *w) {
             // With a single member the condition's own brackets are enough after NOT, so no
             // second pair is written around the group. With two members, as in the next case, the
             // outer pair appears.
             w->SetGroupKind(qgkNone);
             AddCondition(w, QStringLiteral("a"), QStringLiteral("="), {QStringLiteral("1")});
         },
         "NOT (a = 1)|"},
        {"none of two", true, [&](TQBWhereItems *w) { w->SetGroupKind(qgkNone); ab(w); }, "NOT ((a = 1) OR |  (b = 2))|"},
        {"not all", true, [&](TQBWhereItems *w) { w->SetGroupKind(qgkNotAll); ab(w); }, "NOT ((a = 1) AND |  (b = 2))|"},
        {"not of one, no brackets", false,
         [&](TQBWhereItems *w) {
             // No brackets are needed here: in SQL NOT binds looser than the comparison, so NOT a
             // = 1 negates the whole of a = 1.
             w->SetGroupKind(qgkNot);
             AddCondition(w, QStringLiteral("a"), QStringLiteral("="), {QStringLiteral("1")});
         },
         "NOT a = 1|"},
        // A Not group of several negates them together.
        {"not of two", true, [&](TQBWhereItems *w) { w->SetGroupKind(qgkNot); ab(w); }, "NOT ((a = 1) AND |  (b = 2))|"},
        // A lone NOT before a group of conditions keeps the group's brackets.
        {"not of an and group, no brackets", false,
         [&](TQBWhereItems *w) {
             // The outer group has one member, which is itself a group of two. Without brackets
             // NOT a = 1 AND b = 2 would negate the first comparison alone.
             w->SetGroupKind(qgkNot);
             ab(AddGroup(w, qgkAll));
         },
         "NOT (a = 1 AND |  b = 2)|"},
        {"nested kinds", true,
         [&](TQBWhereItems *w) {
             // Three levels: the top is an OR of two groups. The first is an AND of a negated pair
             // and c IS NOT NULL, the second a negated OR. Each nested group gets brackets around
             // its whole text, NOT included, and the top level gets none.
             w->SetGroupKind(qgkAny);
             TQBCriterions *all = AddGroup(w, qgkAll);
             ab(AddGroup(all, qgkNotAll));
             AddCondition(all, QStringLiteral("c"), QStringLiteral("IS NOT NULL"));
             ab(AddGroup(w, qgkNone));
         },
         "((NOT ((a = 1) AND |  (b = 2))) AND |  (c IS NOT NULL)) OR |  (NOT ((a = 1) OR |  (b = 2)))|"},
    };
    for (const auto &c : cases) {
        TQBSelectParser p;
        p.ScriptFormat()->AlwaysBracketConditions = c.brackets;
        c.build(p.WhereItems());
        // Renders the WHERE clause by itself. GetSQL() of the parser would be empty here, as the
        // model has no select list and no FROM entries.
        EXPECT_EQ(Show(p.WhereItems()->GetSQL()), Show(QStringLiteral("WHERE\r\n  ") + Lines(c.text))) << c.name;
    }
}

TEST(QBClauseText, Operators)
{
    // Values are written just as given, whether numbers, quoted literals or the bare name b. The
    // list operators separate them by a comma without a blank, and the two NULL tests take no
    // values.
    const struct {
        const char *op;
        std::initializer_list<QString> values;
        const char *text;
    } cases[] = {
        {"=", {"1"}, "a = 1"},
        {"<>", {"'x'"}, "a <> 'x'"},
        {"<", {"1"}, "a < 1"},
        {">", {"1"}, "a > 1"},
        {"<=", {"1"}, "a <= 1"},
        {">=", {"1"}, "a >= 1"},
        {"LIKE", {"'a%'"}, "a LIKE 'a%'"},
        {"NOT LIKE", {"'a%'"}, "a NOT LIKE 'a%'"},
        {"IN", {"1", "2", "3"}, "a IN (1,2,3)"},
        {"NOT IN", {"'x'", "b"}, "a NOT IN ('x',b)"},
        {"BETWEEN", {"1", "5"}, "a BETWEEN 1 AND 5"},
        {"BETWEEN", {"1"}, "a BETWEEN 1 "},
        {"NOT BETWEEN", {"1", "5"}, "a NOT BETWEEN 1 AND 5"},
        {"IS NULL", {}, "a IS NULL"},
        {"IS NOT NULL", {}, "a IS NOT NULL"},
    };
    // One parser serves all the cases. The conditions pile up in its WHERE items, which does no
    // harm because each item is rendered alone. Bracketing is on by default, yet the texts have no
    // outer brackets: those are added by the group, not by the item.
    TQBMySelectParser p;
    for (const auto &c : cases) {
        TQBCriterion *item = AddCondition(p.WhereItems(), QStringLiteral("a"), QString::fromLatin1(c.op), c.values);
        EXPECT_EQ(Show(item->GetText()), c.text) << c.op;
    }
    // A criterion outside a group lists its values.
    TQBCriterion loose;
    SetItem(loose.Expression(), QStringLiteral("a"));
    loose.SetOperator(QStringLiteral("IN"));
    SetItem(loose.Values()->Add(), QStringLiteral("1"));
    SetItem(loose.Values()->Add(), QStringLiteral("2"));
    EXPECT_EQ(loose.GetText(), QStringLiteral("a IN 1, 2"));
}

// A string item holds its value; the literal doubles quotes and, in the MySQL dialect, escapes a
// backslash, NUL and ^Z.
TEST(QBClauseText, StringValues)
{
    const struct {
        QString value;
        QString mysql;
        QString generic;
    } cases[] = {
        {"abc", "'abc'", "'abc'"},
        {"x'y", "'x''y'", "'x''y'"},
        {"'", "''''", "''''"},
        {"'abc'", "'''abc'''", "'''abc'''"},
        {"\"abc\"", "'\"abc\"'", "'\"abc\"'"},
        {"back\\", "'back\\\\'", "'back\\'"},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "'a\\0b'", QStringLiteral("'a") + QChar(0) + "b'"},
        {QString(QChar(26)), "'\\Z'", QStringLiteral("'") + QChar(26) + "'"},
        {"line1\r\nline2", "'line1\r\nline2'", "'line1\r\nline2'"},
        {QString::fromUtf8("caf\xC3\xA9 \xE2\x98\x95"), QString::fromUtf8("'caf\xC3\xA9 \xE2\x98\x95'"),
         QString::fromUtf8("'caf\xC3\xA9 \xE2\x98\x95'")},
        {"", "''", "''"},
    };
    TQBMySelectParser mysql;
    TQBSelectParser generic;
    for (const auto &c : cases) {
        // The cast gives both list elements the same pointer type, which the compiler needs to
        // deduce the list. The derived parser still renders in its own dialect.
        for (TQBSelectParser *p : {static_cast<TQBSelectParser *>(&mysql), &generic}) {
            TQBFunctionDef item;
            // The item belongs to no model, so it must be told its parser before rendering: that
            // is where the dialect of the literal comes from.
            item.SetParser(p);
            item.SetName(c.value);
            item.SetKind(qfkString);
            EXPECT_EQ(Show(item.GetText()), Show(p == &mysql ? c.mysql : c.generic)) << Show(c.value);
        }
    }
}

TEST(QBClauseText, Names)
{
    TQBMySelectParser p;
    // The names need quotes for different reasons: a blank, a reserved word (order, select), or a
    // backtick, which is doubled inside the quotes so that x`y becomes `x``y`.
    TQBTableDef *t = AddTable(p, QStringLiteral("my table"));
    AddField(t, QStringLiteral("order"));
    AddField(t, QStringLiteral("a b"), QStringLiteral("select"));
    AddField(t, QStringLiteral("x`y"));
    AddField(t, QStringLiteral("status"));
    // A dot in a table name separates database and table, and each part is quoted by its own need:
    // shop.orders stays bare, while "my db.t" becomes `my db`.t. Fields of a table without an
    // alias carry both parts, as in shop.orders.id.
    TQBTableDef *u = AddTable(p, QStringLiteral("shop.orders"));
    AddField(u, QStringLiteral("id"));
    TQBTableDef *v = AddTable(p, QStringLiteral("my db.t"), QStringLiteral("v w"));
    AddField(v, QStringLiteral("id"));
    // A tab inside a table name stands for a dot that belongs to the name. "d.a\tb" is thus split
    // once, at the real dot, and written as d.`a.b`. Field names are not split at all, so "c.d"
    // becomes the single name `c.d`.
    TQBTableDef *w = AddTable(p, QStringLiteral("d.a\tb"));
    AddField(w, QStringLiteral("c.d"));
    const QString expected = Lines(
        "SELECT |  `my table`.`order`,|  `my table`.`a b` AS `select`,|  `my table`.`x``y`,|  `my table`.`status`,|"
        "  shop.orders.id,|  `v w`.id,|  d.`a.b`.`c.d`|FROM|  `my table`,|  shop.orders,|  `my db`.t `v w`,|  d.`a.b`|");
    EXPECT_EQ(Show(p.GetSQL()), Show(expected));
    // Quoting off still quotes what cannot stand bare.
    p.Scanner()->SetQuoteIdentifiers(false);
    EXPECT_EQ(Show(p.GetSQL()), Show(expected));

    // Qualifiers of their own: t.*, an argument written without one, one written with another.
    TQBMySelectParser q;
    TQBTableDef *x = AddTable(q, QStringLiteral("x"));
    // The star must stay unquoted after its qualifier: `*` in backticks would name a column.
    AddField(x, QStringLiteral("*"))->SetQualifier(QStringLiteral("x"));
    TQBFieldDef *concat = AddCall(x, QStringLiteral("CONCAT"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // The three arguments take three routes: a loses its qualifier, b gets a foreign one, and c is
    // left as AddCall made it and so takes x from its table.
    concat->Args()->Items(0)->SetQualifier(QString());
    concat->Args()->Items(1)->SetQualifier(QStringLiteral("u"));
    TQBCriterion *cond = AddCondition(q.WhereItems(), QStringLiteral("k"), QStringLiteral("="), {QStringLiteral("1")});
    // The qualifier is set apart from the name and quoted by itself, which gives `my x`.k.
    cond->Expression()->SetQualifier(QStringLiteral("my x"));
    EXPECT_EQ(Show(q.GetSQL()),
              Show(Lines("SELECT |  x.*,|  CONCAT(a, u.b, x.c)|FROM|  x|WHERE|  (`my x`.k = 1)|")));
}

TEST(QBClauseText, Joins)
{
    // Joins come in the order they were made, each after the one that brings in its owner; a further
    // condition between two tables already in goes with the later one.
    TQBSelectParser p;
    // The tables are added in a different order from the one they are written in. FROM starts with
    // e, though it is added last, because it is the one table that no join brings in.
    TQBTableDef *a = AddTable(p, QStringLiteral("a"));
    TQBTableDef *b = AddTable(p, QStringLiteral("b"));
    TQBTableDef *c = AddTable(p, QStringLiteral("c"));
    AddTable(p, QStringLiteral("d"));
    TQBTableDef *e = AddTable(p, QStringLiteral("e"));
    AddJoin(e, QStringLiteral("k"), QStringLiteral("a"), QStringLiteral("k"));
    AddJoin(a, QStringLiteral("x"), QStringLiteral("b"), QStringLiteral("x"), 1);
    AddJoin(a, QStringLiteral("z"), QStringLiteral("d"), QStringLiteral("z"), 2);
    AddJoin(b, QStringLiteral("y"), QStringLiteral("c"), QStringLiteral("y"));
    // A second pair of fields between a and b is added to the ON clause of the existing join. A
    // second JOIN b would name the same table twice, which SQL refuses without an alias.
    AddJoin(a, QStringLiteral("w"), QStringLiteral("b"), QStringLiteral("w"), 1);
    // Points back to a, which is already in. The condition therefore lands on the join that brings
    // in c, the later of the two, and keeps its own sides: c.q = a.q.
    AddJoin(c, QStringLiteral("q"), QStringLiteral("a"), QStringLiteral("q"));
    // An exact repeat of an earlier join; its condition appears once in the text.
    AddJoin(a, QStringLiteral("x"), QStringLiteral("b"), QStringLiteral("x"), 1);
    // No table def is called zz, so this join leaves no trace in the statement.
    AddJoin(c, QStringLiteral("v"), QStringLiteral("zz"), QStringLiteral("v"));
    EXPECT_EQ(Show(p.GetSQL()),
              Show(Lines("SELECT *|FROM|  e|  INNER JOIN a ON (e.k = a.k)|  LEFT OUTER JOIN b ON (a.x = b.x) AND (a.w = b.w)|"
                         "  RIGHT OUTER JOIN d ON (a.z = d.z)|  INNER JOIN c ON (b.y = c.y) AND (c.q = a.q)|")));
    // A join whose target is gone writes nothing, and a join of another kind or without fields neither.
    TQBSelectParser q;
    TQBTableDef *r = AddTable(q, QStringLiteral("r"));
    AddTable(q, QStringLiteral("s"));
    AddJoin(r, QStringLiteral("id"), QStringLiteral("gone"), QStringLiteral("id"));
    AddJoin(r, QStringLiteral("id"), QStringLiteral("s"), QStringLiteral("id"), 4);
    EXPECT_EQ(Show(q.GetSQL()), Show(Lines("SELECT *|FROM|  r|")));
    // Item 1 is the join of kind 4. It stays in the list even though it has no text, so indexes
    // into the join list do not match the joins written.
    EXPECT_TRUE(r->JoinDefs()->Items(1)->GetText().isEmpty());
    EXPECT_FALSE(r->JoinDefs()->Items(1)->HasCondition());
    // Full outer joins keep their text in the generic model.
    AddJoin(r, QStringLiteral("id"), QStringLiteral("s"), QStringLiteral("sid"), 3);
    // Renders the joins of r alone. The text begins with a line break, so it can be put straight
    // after a FROM item, and the two joins without text add no blank lines.
    EXPECT_EQ(r->JoinDefs()->GetSQL(), QStringLiteral("\r\n  FULL OUTER JOIN s ON (r.id = s.sid)"));

    // Two table defs joined to each other: the first stays in FROM.
    TQBSelectParser ring;
    TQBTableDef *m = AddTable(ring, QStringLiteral("m"), QStringLiteral("mm"));
    TQBTableDef *n = AddTable(ring, QStringLiteral("n"));
    AddField(n, QStringLiteral("id"));
    AddJoin(m, QStringLiteral("x"), QStringLiteral("n"), QStringLiteral("y"));
    // The target is matched by the alias mm, not by the table name m. Since m is already in FROM,
    // the condition joins the ON clause that brings in n.
    AddJoin(n, QStringLiteral("y2"), QStringLiteral("mm"), QStringLiteral("x2"));
    EXPECT_EQ(Show(ring.GetSQL()),
              Show(Lines("SELECT |  n.id|FROM|  m mm|  INNER JOIN n ON (mm.x = n.y) AND (n.y2 = mm.x2)|")));
}

TEST(QBClauseText, GroupByAndHaving)
{
    // An aggregate beside two plain fields. Neither plain field is grouped by hand, so GROUP BY
    // has to be derived, and it uses the column t.city rather than its output name c.
    const auto countAndName = [](TQBSelectParser &p) {
        TQBTableDef *t = AddTable(p, QStringLiteral("t"));
        AddCall(t, QStringLiteral("COUNT"), {QStringLiteral("id")});
        AddField(t, QStringLiteral("name"));
        AddField(t, QStringLiteral("city"), QStringLiteral("c"));
        AddCondition(p.HavingItems(), QStringLiteral("COUNT(t.id)"), QStringLiteral(">"), {QStringLiteral("1")});
    };
    const struct {
        const char *name;
        std::function<void(TQBSelectParser &)> build;
        const char *tail;
    } cases[] = {
        {"derived", countAndName, "GROUP BY|  t.name,|  t.city|HAVING|  (COUNT(t.id) > 1)|"},
        {"read lines first, then what they leave out",
         [&](TQBSelectParser &p) {
             countAndName(p);
             // Lines put in by hand keep their place at the front. t.city already covers that
             // field, but upper(name) does not count as grouping by name, so t.name is still added
             // at the end.
             p.GroupByItems()->Add(QStringLiteral("t.city"));
             p.GroupByItems()->Add(QStringLiteral("upper(name)"));
         },
         "GROUP BY|  t.city,|  upper(name),|  t.name|HAVING|  (COUNT(t.id) > 1)|"},
        {"named bare or by output name",
         [&](TQBSelectParser &p) {
             countAndName(p);
             // NAME covers t.name despite its case and missing qualifier, and c covers t.city
             // through its output name. Nothing is left to derive, and both lines stay as written.
             p.GroupByItems()->Add(QStringLiteral("NAME"));
             p.GroupByItems()->Add(QStringLiteral("c"));
         },
         "GROUP BY|  NAME,|  c|HAVING|  (COUNT(t.id) > 1)|"},
        {"aggregates alone: HAVING still written",
         [](TQBSelectParser &p) {
             // There is no plain field to group by, so GROUP BY is left out, and HAVING must not
             // depend on it being there.
             AddCall(AddTable(p, QStringLiteral("t")), QStringLiteral("COUNT"), {QStringLiteral("id")});
             AddCondition(p.HavingItems(), QStringLiteral("COUNT(t.id)"), QStringLiteral(">"), {QStringLiteral("1")});
         },
         "HAVING|  (COUNT(t.id) > 1)|"},
        {"read lines without aggregates",
         [](TQBSelectParser &p) {
             AddField(AddTable(p, QStringLiteral("t")), QStringLiteral("name"));
             p.GroupByItems()->Add(QStringLiteral("name"));
         },
         "GROUP BY|  name|"},
    };
    for (const auto &c : cases) {
        TQBSelectParser p;
        c.build(p);
        const QString sql = p.GetSQL();
        // Skips the select list, which the cases do not describe. The text searched for is 11
        // characters long (4 for FROM, 2 for the line break, 2 blanks, 1 for t, 2 for the line
        // break), hence the 11 added below.
        const qsizetype from = sql.indexOf(QStringLiteral("FROM\r\n  t\r\n"));
        // Stops the test here: with from at -1 the text below would be cut at position 10 and give
        // a misleading difference.
        ASSERT_GE(from, 0) << c.name;
        EXPECT_EQ(Show(sql.mid(from + 11)), Show(Lines(c.tail))) << c.name;
    }
}

TEST(QBClauseText, ProcedureValuesInAnyLocale)
{
    // German writes 0.1 as 0,1, which in an argument list would read as two values. Numbers must
    // therefore be formatted without regard to the locale.
    LocaleScope german("de_DE");
    // An unset QVariant gives the placeholder :p, while QBNull gives NULL; the two must not be
    // mixed up. NaN has no SQL literal and becomes NULL as well. The float 0.1f must not show the
    // digits that widening it to double would bring out, and milliseconds are written when they
    // are not zero.
    const struct {
        QVariant value;
        // Decides which part of a date and time is written: the same QDateTime gives both parts
        // with 11, the date with 9 and the time with 10. With 0 the type of the value itself
        // decides.
        quint8 dataType;
        const char *text;
    } cases[] = {
        {QBNull(), 0, "NULL"},
        {QVariant(), 0, ":p"},
        {true, 0, "TRUE"},
        {false, 0, "FALSE"},
        {42, 0, "42"},
        {qint64(-9000000000), 0, "-9000000000"},
        {std::numeric_limits<quint64>::max(), 0, "18446744073709551615"},
        {0.1, 0, "0.1"},
        {1.5, 0, "1.5"},
        {1.0 / 3.0, 0, "0.3333333333333333"},
        {1e20, 0, "1e+20"},
        {-2.5e-7, 0, "-2.5e-07"},
        {0.1f, 0, "0.1"},
        {std::nan(""), 0, "NULL"},
        {QDate(2024, 5, 31), 0, "'2024-05-31'"},
        {QTime(13, 5), 0, "'13:05:00'"},
        {QTime(13, 5, 0, 250), 0, "'13:05:00.250'"},
        {QDateTime(QDate(2024, 5, 31), QTime(13, 5)), 11, "'2024-05-31 13:05:00'"},
        {QDateTime(QDate(2024, 5, 31), QTime(13, 5)), 9, "'2024-05-31'"},
        {QDateTime(QDate(2024, 5, 31), QTime(13, 5)), 10, "'13:05:00'"},
        {QStringLiteral("it's a\\b"), 0, "'it''s a\\\\b'"},
        {QByteArray("\x01\xff", 2), 0, "X'01FF'"},
    };
    TQBMySelectParser p;
    for (const auto &c : cases) {
        TQBTableDef *t = AddTable(p, QStringLiteral("proc"));
        TQBFieldDef *f = AddField(t, QStringLiteral("p"));
        f->SetParamType(1);
        f->SetDataType(c.dataType);
        f->SetValue(c.value);
        EXPECT_EQ(f->ValueText(), QString::fromLatin1(c.text)) << c.text;
        // Takes the table out of the model again, so that the statements checked below hold just a
        // and the procedure.
        t->Free();
    }
    // A procedure as a FROM item and as the target of a join; its parameters are no select entries.
    TQBTableDef *a = AddTable(p, QStringLiteral("a"));
    AddField(a, QStringLiteral("id"));
    TQBTableDef *proc = AddTable(p, QStringLiteral("proc"), QStringLiteral("q"));
    proc->SetIsProcedure(true);
    const QVariant values[] = {1, QStringLiteral("x"), QBNull()};
    // The three parameters share one name, so the values must be matched by position: 1, 'x', NULL
    // in the order they were added.
    for (const QVariant &v : values) {
        TQBFieldDef *f = AddField(proc, QStringLiteral("my p"));
        f->SetParamType(3);
        f->SetValue(v);
    }
    // No parameter type is set here, so this field is a select entry and not an argument. Its name
    // is quoted because OUT is a reserved word.
    AddField(proc, QStringLiteral("out"));
    EXPECT_EQ(Show(p.GetSQL()), Show(Lines("SELECT |  a.id,|  q.`out`|FROM|  a,|  proc(1, 'x', NULL) q|")));
    // With a join the procedure moves from the FROM list to the JOIN, arguments and alias
    // included. It is found by its alias q.
    AddJoin(a, QStringLiteral("id"), QStringLiteral("q"), QStringLiteral("id"));
    // Clearing the value turns the first argument back into a placeholder, whose name is quoted
    // like any other: :`my p`.
    proc->FieldDefs()->Items(0)->SetValue(QVariant());
    EXPECT_EQ(Show(p.GetSQL()), Show(Lines("SELECT |  a.id,|  q.`out`|FROM|  a|"
                                           "  INNER JOIN proc(:`my p`, 'x', NULL) q ON (a.id = q.id)|")));
}

TEST(QBClauseText, MySQLOptions)
{
    // The modifiers are listed in mixed order on purpose: the text has a fixed order, with the
    // DISTINCT word last.
    const struct {
        std::initializer_list<TQBMySQLModifier> modifiers;
        TQBMySQLDistinct distinct;
        const char *head;
    } heads[] = {
        {{qmoSmallResult, qmoStraightJoin}, qmdDistinct, "SELECT STRAIGHT_JOIN SQL_SMALL_RESULT DISTINCT "},
        {{qmoHighPriority}, qmdDistinct, "SELECT HIGH_PRIORITY DISTINCT "},
        {{qmoBufferResult}, qmdNone, "SELECT SQL_BUFFER_RESULT "},
        {{qmoHighPriority, qmoBufferResult, qmoBigResult, qmoSmallResult, qmoStraightJoin}, qmdAll,
         "SELECT STRAIGHT_JOIN SQL_SMALL_RESULT SQL_BIG_RESULT SQL_BUFFER_RESULT HIGH_PRIORITY ALL "},
        {{}, qmdDistinctRow, "SELECT DISTINCTROW "},
    };
    for (const auto &h : heads) {
        TQBMySelectParser p;
        AddField(AddTable(p, QStringLiteral("t")), QStringLiteral("a"));
        for (TQBMySQLModifier m : h.modifiers)
            p.MySQLOptions()->Modifiers.include(m);
        p.MySQLOptions()->DistinctKind = h.distinct;
        EXPECT_EQ(Show(p.GetSQL()), Show(QString::fromLatin1(h.head) + Lines("|  t.a|FROM|  t|")));
        // The yes/no property is narrower than the kind: DISTINCTROW and ALL both read as false.
        EXPECT_EQ(p.GetDistinct(), h.distinct == qmdDistinct);
        SetCase(p, qfmLowerCase);
        EXPECT_TRUE(p.GetSQL().startsWith(QString::fromLatin1(h.head).toLower())) << h.head;
    }

    TQBMySelectParser p;
    AddField(AddTable(p, QStringLiteral("t")), QStringLiteral("a"));
    p.MySQLOptions()->DistinctKind = qmdDistinctRow;
    // GetDistinct() is already false for DISTINCTROW, yet setting false must still clear the kind.
    // A setter that returned early on an equal value would leave DISTINCTROW in the text.
    p.SetDistinct(false);
    EXPECT_TRUE(p.GetSQL().startsWith(QStringLiteral("SELECT \r\n")));
    p.MySQLOptions()->DistinctKind = qmdAll;
    // The kinds exclude one another, so DISTINCT replaces ALL instead of standing beside it.
    p.SetDistinct(true);
    EXPECT_TRUE(p.GetSQL().startsWith(QStringLiteral("SELECT DISTINCT \r\n")));

    const quint64 big = std::numeric_limits<quint64>::max();
    const struct {
        // Whether a limit exists is kept apart from its count: LIMIT 0 is a valid clause that
        // returns no rows, while no limit gives an empty text. A zero offset is dropped, and the
        // largest values show that both numbers are unsigned 64-bit.
        bool has;
        quint64 count, offset;
        const char *text;
    } limits[] = {
        {true, 10, 0, "LIMIT 10"},      {true, 10, 5, "LIMIT 5, 10"}, {true, 0, 0, "LIMIT 0"},
        {true, 0, 5, "LIMIT 5, 0"},     {false, 10, 0, ""},
        {true, big, big, "LIMIT 18446744073709551615, 18446744073709551615"},
    };
    for (const auto &l : limits) {
        TQBMySQLOptions options;
        if (l.has)
            options.SetLimit(l.count, l.offset);
        EXPECT_EQ(options.LimitText(), QString::fromLatin1(l.text));
    }
    p.MySQLOptions()->SetLimit(0);
    // The FROM clause ends with a line break but LIMIT does not, so the statement ends right after
    // the number.
    EXPECT_TRUE(p.GetSQL().endsWith(QStringLiteral("FROM\r\n  t\r\nLIMIT 0")));
    SetCase(p, qfmLowerCase);
    EXPECT_TRUE(p.GetSQL().endsWith(QStringLiteral("limit 0")));

    // Without FROM a clause still starts a line of its own.
    TQBMySelectParser bare;
    // The table def without a name serves just to hold the field and puts nothing into FROM. The
    // integer kind set next makes 1 a number, written without quotes or qualifier.
    TQBFieldDef *one = AddField(AddTable(bare, QString()), QStringLiteral("1"));
    one->SetKind(qfkInteger);
    bare.MySQLOptions()->SetLimit(1);
    EXPECT_EQ(Show(bare.GetSQL()), Show(Lines("SELECT |  1|LIMIT 1")));
}

TEST(QBClauseText, ScriptFormatCopies)
{
    TQBSelectParser p;
    EXPECT_TRUE(p.ScriptFormat()->AlwaysBracketConditions);
    // Hands the parser its own format object, so the setter must cope with source and target being
    // the same.
    p.SetScriptFormat(p.ScriptFormat());
    TQBScriptFormat other;
    other.KeywordsFormat = qfmFirstUpper;
    other.FunctionsFormat = qfmLowerCase;
    // Bracketing is on by default, so false shows that this setting is carried over too.
    other.AlwaysBracketConditions = false;
    p.SetScriptFormat(&other);
    EXPECT_EQ(p.ScriptFormat()->KeywordsFormat, qfmFirstUpper);
    EXPECT_EQ(p.ScriptFormat()->FunctionsFormat, qfmLowerCase);
    EXPECT_FALSE(p.ScriptFormat()->AlwaysBracketConditions);
    EXPECT_EQ(p.FormatKeyword(QStringLiteral("ORDER")), QStringLiteral("Order"));
    EXPECT_EQ(p.FormatFunctionName(QStringLiteral("DATE_FORMAT")), QStringLiteral("date_format"));
    // Changes the parser's format in place, and the next call must follow it. First-upper also
    // raises the letter after an underscore: Date_Format.
    p.ScriptFormat()->FunctionsFormat = qfmFirstUpper;
    EXPECT_EQ(p.FormatFunctionName(QStringLiteral("DATE_FORMAT")), QStringLiteral("Date_Format"));
}
