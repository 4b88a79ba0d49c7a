/*
 * Fills a test database that lacks them with four small tables whose rows hit edge cases of joins
 * and quoting. The inserts name no columns, so each row must follow the column order of its CREATE
 * TABLE.
 */
#pragma once

#include "tests/support/TestSupport.h"

namespace tidewell::test {

// The tables and rows the round-trip statements read.
inline void CreateRoundTripTables(TestDatabase &db)
{
    db.exec(QStringLiteral("CREATE TABLE cust (id INT PRIMARY KEY, name VARCHAR(40), city VARCHAR(40) NULL, "
                           "`order` INT NULL)"));
    db.exec(QString::fromUtf8("INSERT INTO cust VALUES (1, 'Ann', 'Oslo', 3), (2, 'Bob', NULL, NULL), "
                              "(3, 'Zo\xC3\xAB', 'Bergen', 1), (4, 'Dee', 'Oslo', 2), "
                              "(5, '\xE6\x9D\xB1\xE4\xBA\xAC', '\xE6\x9D\xB1\xE4\xBA\xAC', 5)"));
    db.exec(QStringLiteral("CREATE TABLE `my orders` (`order id` INT PRIMARY KEY, `cust id` INT NULL, "
                           "amount DECIMAL(8,2) NULL, `x``y` VARCHAR(20) NULL, note TEXT NULL)"));
    // Orders 13 (customer 9) and 15 (NULL) match no customer, and customers 4 and 5 have no order,
    // so LEFT, RIGHT and inner joins give different rows.
    db.exec(QString::fromUtf8("INSERT INTO `my orders` VALUES (10, 1, 5.00, 'it''s', NULL), "
                              "(11, 1, 25.50, 'back\\\\slash', 'a'), (12, 2, 15.00, 'Zo\xC3\xAB', NULL), "
                              "(13, 9, 30.00, NULL, 'caf\xC3\xA9'), (14, 3, NULL, 'q`uote', NULL), "
                              "(15, NULL, 40.00, NULL, 'x')"));
    db.exec(QStringLiteral("CREATE TABLE items (order_id INT, sku VARCHAR(10), qty INT)"));
    // Order 10 has two items, orders 13 to 15 have none, and 99 is no order.
    db.exec(QStringLiteral("INSERT INTO items VALUES (10, 'A', 1), (10, 'B', 2), (11, 'A', 5), (12, 'C', 2), "
                           "(99, 'Z', 1)"));
    db.exec(QStringLiteral("CREATE TABLE emp (id INT PRIMARY KEY, boss INT NULL, name VARCHAR(20))"));
    db.exec(QStringLiteral("INSERT INTO emp VALUES (1, NULL, 'top'), (2, 1, 'mid'), (3, 2, 'low'), (4, 2, 'low2')"));
}

} // namespace tidewell::test
