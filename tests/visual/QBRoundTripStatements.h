/*
 * Holds SELECT statements, each with two flags that tell how its result is to be compared and
 * whether the builder is expected to refuse it. The statements read the tables cust, `my orders`,
 * items and emp, so the names in them must match what CreateRoundTripTables builds. Rows are
 * grouped by feature, with the refused statements at the end. The flags of a row must fit its
 * text: ordered goes with ORDER BY, refused with a form the builder cannot represent.
 */
#pragma once

// Statements the server runs and the query builder reads, with the features they show: joins of
// every kind, subqueries, grouping, sorting, LIMIT, options, comments, functions, literals and
// names that need quotes.
namespace tidewell::test {

// An aggregate without constructors: the rows fill it by position and leave out trailing fields
// that keep their default. A refused row must therefore spell out ordered too, as in {sql, false,
// true}. A new field belongs at the end with a default, since one put in between would shift the
// meaning of the flags in existing rows.
struct TRoundTrip {
    // Points at a string literal, so nothing has to free it. C++ escapes are resolved first:
    // 'back\\\\slash' in the source reaches the server as 'back\\slash', which it reads as
    // back\slash while backslash escapes are on.
    const char *sql;
    // True exactly in the rows with an ORDER BY, where the sequence of the rows is part of the
    // result. Elsewhere SQL promises no sequence, so two runs may return the same rows in a
    // different one. The LIMIT 0 row returns nothing that could be out of order.
    bool ordered = false;
    // The builder cannot read it with its meaning: it refuses it rather than write another one.
    bool refused = false;
};

// Several statements lean on exact rows. LIMIT 1, 2 over the ids 1 to 5 skips one and gives 2 and
// 3, while LIMIT 2 OFFSET 3 gives 4 and 5, so swapping count and offset would show. FIELD(name,
// 'Dee', 'Ann') is 0 for the other three names, which sort first, and id settles their order: 2,
// 3, 5, 4, 1. Grouped by city, HAVING COUNT(*) > 1 keeps only Oslo, with the sum 3 + 2 = 5. `order
// id` < 13 leaves out customer 9, so MAX gives 2 and the name Bob.
inline const TRoundTrip RoundTripStatements[] = {
    {"SELECT id, name FROM cust"},
    // joins
    {"SELECT c.name, o.amount FROM cust c, `my orders` o WHERE o.`cust id` = c.id"},
    {"SELECT c.name, o.amount FROM cust AS c CROSS JOIN `my orders` AS o WHERE o.`cust id` = c.id"},
    {"SELECT c.name, o.amount FROM cust c INNER JOIN `my orders` o ON o.`cust id` = c.id"},
    {"SELECT c.name, o.amount FROM cust c JOIN `my orders` o ON c.id = o.`cust id`"},
    {"SELECT c.name, o.`order id` FROM cust c LEFT JOIN `my orders` o ON o.`cust id` = c.id"},
    {"SELECT c.name, o.`order id` FROM cust c RIGHT OUTER JOIN `my orders` o ON o.`cust id` = c.id"},
    {"SELECT c.name, o.`order id`, i.sku FROM cust c JOIN `my orders` o ON o.`cust id` = c.id "
     "LEFT JOIN items i ON i.order_id = o.`order id`"},
    {"SELECT e.name, b.name AS boss FROM emp e LEFT JOIN emp b ON b.id = e.boss"},
    {"SELECT c.name, o.amount FROM cust c JOIN `my orders` o ON c.id = o.`cust id` AND o.`order id` > c.`order`"},
    {"SELECT c.name, o.amount FROM cust c LEFT JOIN `my orders` o ON (c.id = o.`cust id` AND c.`order` < o.`order id`)"},
    {"SELECT name, amount FROM cust, `my orders` WHERE `cust id` = id"},
    // subqueries
    {"SELECT name FROM cust WHERE id IN (SELECT `cust id` FROM `my orders` WHERE amount > 10)"},
    {"SELECT name FROM cust WHERE id NOT IN (SELECT `cust id` FROM `my orders` WHERE `cust id` IS NOT NULL "
     "AND `x``y` <> 'it''s')"},
    {"SELECT name, (SELECT COUNT(*) FROM `my orders` o WHERE o.`cust id` = cust.id) AS n FROM cust"},
    {"SELECT name FROM cust WHERE id = (SELECT MAX(`cust id`) FROM `my orders` WHERE `order id` < 13)"},
    // grouping and sorting
    {"SELECT city, COUNT(*) AS n FROM cust GROUP BY city"},
    {"SELECT city FROM cust GROUP BY city"},
    {"SELECT city, SUM(`order`) FROM cust GROUP BY city HAVING COUNT(*) > 1"},
    {"SELECT COUNT(*) FROM cust HAVING COUNT(*) > 1"},
    {"SELECT name, city FROM cust ORDER BY city DESC, name", true},
    {"SELECT name FROM cust ORDER BY FIELD(name, 'Dee', 'Ann'), id", true},
    {"SELECT id FROM cust ORDER BY id LIMIT 2", true},
    {"SELECT id FROM cust ORDER BY id LIMIT 1, 2", true},
    {"SELECT id FROM cust ORDER BY id LIMIT 2 OFFSET 3", true},
    {"SELECT id FROM cust WHERE id > 1 LIMIT 0"},
    {"SELECT DISTINCT city FROM cust"},
    {"SELECT DISTINCTROW city FROM cust"},
    {"SELECT ALL city FROM cust"},
    {"SELECT STRAIGHT_JOIN SQL_SMALL_RESULT SQL_BUFFER_RESULT HIGH_PRIORITY id FROM cust"},
    {"SELECT SQL_BIG_RESULT DISTINCT city FROM cust GROUP BY city"},
    // comments
    {"SELECT id -- the key\n, name # the name\nFROM /* all of them */ cust WHERE /* none */ id > 1;"},
    // functions
    {"SELECT CONCAT(UPPER(name), '-', IFNULL(city, 'none')) AS label FROM cust"},
    {"SELECT COUNT(DISTINCT city), ROUND(SUM(`order`) * 1.5, 1) FROM cust"},
    {"SELECT IF(id > 2, 'big', 'small') AS size, LEFT(name, 2) FROM cust"},
    {"SELECT city, COUNT(*), MAX(LENGTH(name)) FROM cust GROUP BY city"},
    {"SELECT CAST(amount AS SIGNED), amount * 2 + 1 FROM `my orders`"},
    // literals and names
    {"SELECT id, 'it''s', \"dq\", 'back\\\\slash', 'tab\\there', 42, 2.5, 1e3, x'41', 0x42, b'1', _utf8mb4'\xC3\xBC', "
     "TRUE, NULL, -3, N'nat', '' FROM cust WHERE id = 1"},
    {"SELECT `x``y`, `order id` FROM `my orders` WHERE `x``y` LIKE 'Zo%' OR note IS NULL"},
    {"SELECT c.`order`, c.name FROM cust c WHERE NOT (city = 'Oslo' OR city IS NULL) AND id BETWEEN 1 AND 4"},
    {"SELECT name FROM cust WHERE city = '\xE6\x9D\xB1\xE4\xBA\xAC' OR name LIKE 'Z%'"},
    {"SELECT name FROM cust WHERE NOT city IN ('Oslo', 'Bergen') OR city IS NULL"},
    {"SELECT name FROM cust WHERE id NOT BETWEEN 2 AND 3 AND name NOT LIKE '%o%'"},
    // strings side by side are one value; after another literal a string is its output name
    {"SELECT 'abc' '^' FROM cust WHERE id = 1"},
    {"SELECT 'a' 'b' 'c', name FROM cust WHERE id < 3"},
    {"SELECT 'a'\n  \"b\" 'it''s' AS abc, CONCAT('x' 'y', name) FROM cust WHERE name = 'A' 'nn'"},
    {"SELECT _utf8mb4'a' 'b', N'c' 'd' 'e' FROM cust WHERE id = 1"},
    {"SELECT x'41' 'b', 1e1 'c', name 'n' FROM cust WHERE id = 2"},
    // columns without a qualifier in a FROM of several tables: comma lists, aliases, joins
    {"SELECT name, amount FROM cust, `my orders` WHERE `cust id` = id"},
    {"SELECT name FROM cust c, `my orders` o WHERE o.`cust id` = c.id"},
    {"SELECT city FROM cust AS c, emp WHERE c.id = emp.id"},
    {"SELECT boss, c.name FROM emp e, cust AS c WHERE e.id = c.id"},
    {"select name, o.amount, note from cust c, `my orders` o where o.`cust id` = c.id"},
    {"SELECT sku, qty, name FROM items, cust, `my orders` WHERE order_id = `order id` AND `cust id` = id"},
    {"SELECT amount, c.name FROM cust c JOIN `my orders` o ON o.`cust id` = c.id"},
    {"SELECT `order id`, sku FROM `my orders` LEFT JOIN items ON items.order_id = `my orders`.`order id`"},
    {"SELECT city, COUNT(*) FROM cust, items WHERE cust.id = items.qty GROUP BY city"},
    {"SELECT name, SUM(qty) FROM cust JOIN items ON items.qty = cust.id GROUP BY name"},
    {"SELECT emp.name, `order` FROM cust, emp WHERE cust.id = emp.id"},
    // interval units
    {"SELECT TIMESTAMPDIFF(MONTH, '2020-01-15', '2021-03-01'), timestampadd(day, id, '2020-02-27') FROM cust"},
    {"SELECT name FROM cust WHERE DATE_ADD('2020-01-31', INTERVAL id MONTH) > '2020-03-01'"},
    {"SELECT EXTRACT(YEAR_MONTH FROM '2019-07-02 01:02:03'), EXTRACT(day_minute FROM '2019-07-02 01:02:03') "
     "FROM cust WHERE id = 1"},
    {"SELECT DATE_SUB('2020-01-01', INTERVAL '1:30' HOUR_MINUTE), '2020-01-01' + INTERVAL 1 QUARTER FROM cust "
     "WHERE id = 2"},
    {"SELECT id FROM cust WHERE CURRENT_DATE - INTERVAL -2 DAY > CURRENT_DATE AND id < 3"},
    // refused: what the builder's model has no place for
    {"SELECT name FROM cust UNION SELECT name FROM emp", false, true},
    {"SELECT INTERVAL(id, 2, 4) FROM cust", false, true},
    {"SELECT id FROM cust WHERE id > INTERVAL(id, 2, 4)", false, true},
    {"SELECT x'41' 'b' 'c' FROM cust", false, true},
};

} // namespace tidewell::test
