#pragma once

// A database with the objects beside tables that extracts and transfers carry: a view on a view
// that calls a stored function, a function and a procedure with ";" in their bodies, a trigger and
// an event; and the checks that a copy holds them all and that they work there.

#include "tests/support/TestSupport.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace databaseobjects {

inline void Create(tidewell::test::TestDatabase &Db)
{
    Db.exec("CREATE TABLE orders (id INT PRIMARY KEY, amount DECIMAL(10,2), note VARCHAR(40)) ENGINE=InnoDB");
    Db.exec("CREATE TABLE audit (n INT AUTO_INCREMENT PRIMARY KEY, order_id INT, what VARCHAR(60)) ENGINE=InnoDB");
    Db.exec("INSERT INTO orders VALUES (1, 5.00, 'small'), (2, 50.00, 'it''s; big'), (3, 500.00, NULL)");
    Db.exec("INSERT INTO audit (order_id, what) VALUES (2, 'seen')");
    Db.exec("CREATE FUNCTION doubled(x DECIMAL(10,2)) RETURNS DECIMAL(12,2) DETERMINISTIC "
            "BEGIN DECLARE y DECIMAL(12,2); SET y = x * 2; RETURN y; END");
    Db.exec("CREATE PROCEDURE add_order(IN i INT, IN a DECIMAL(10,2)) "
            "BEGIN INSERT INTO orders VALUES (i, a, 'semi;colon'); SELECT COUNT(*) INTO @orders FROM orders; END");
    Db.exec("CREATE VIEW big_orders AS SELECT id, doubled(amount) AS twice FROM orders WHERE amount > 10");
    // Listed before the view it reads.
    Db.exec("CREATE VIEW all_big AS SELECT id FROM big_orders WHERE twice > 500");
    Db.exec("CREATE TRIGGER orders_audit AFTER INSERT ON orders FOR EACH ROW "
            "INSERT INTO audit (order_id, what) VALUES (NEW.id, CONCAT('added; ', NEW.note))");
    Db.exec("CREATE EVENT purge_audit ON SCHEDULE EVERY 1 DAY STARTS '2031-01-01 00:00:00' DISABLE "
            "DO BEGIN DELETE FROM audit WHERE n < 0; DELETE FROM audit WHERE order_id < 0; END");
}

// A user-defined function of the tests' library, which the test server's plugin folder holds and a
// second server's does not; dropped again at the end. Its name is fixed: the caller holds the
// server's functions alone (ServerFunctionsLock, exclusive).
class LibraryFunction
{
public:
    explicit LibraryFunction(tidewell::test::TestDatabase &Db, const QString &Name = QStringLiteral("twudf_one"))
        : m_db(Db), m_name(Name)
    {
        m_db.exec(QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(m_name));
        m_db.exec(QStringLiteral("CREATE FUNCTION %1 RETURNS INTEGER SONAME 'twtestudf.so'").arg(m_name));
    }
    ~LibraryFunction() { m_db.exec(QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(m_name)); }
    LibraryFunction(const LibraryFunction &) = delete;
    LibraryFunction &operator=(const LibraryFunction &) = delete;
    const QString &Name() const { return m_name; }

private:
    tidewell::test::TestDatabase &m_db;
    QString m_name;
};

// A procedure, a view, a trigger and an event made under an account of their own, which only the
// source's server has (a second server lacks it); the account is dropped at the end.
class ForeignDefinerObjects
{
public:
    explicit ForeignDefinerObjects(tidewell::test::TestDatabase &Db)
        : m_db(Db), m_user(QStringLiteral("own_") + Db.name()), m_account(QStringLiteral("'%1'@'localhost'").arg(m_user))
    {
        m_db.exec(QStringLiteral("CREATE USER %1").arg(m_account));
        m_db.exec(QStringLiteral("GRANT ALL ON `%1`.* TO %2").arg(m_db.name(), m_account));
        m_db.exec("CREATE TABLE stock (id INT PRIMARY KEY, qty INT) ENGINE=InnoDB");
        m_db.exec("INSERT INTO stock VALUES (1, 5), (2, 50)");
        m_db.exec(QStringLiteral("CREATE DEFINER=%1 PROCEDURE restock(IN n INT) UPDATE stock SET qty = qty + n").arg(m_account));
        m_db.exec(QStringLiteral("CREATE DEFINER=%1 VIEW low_stock AS SELECT id FROM stock WHERE qty < 10").arg(m_account));
        m_db.exec(QStringLiteral("CREATE DEFINER=%1 TRIGGER stock_guard BEFORE UPDATE ON stock FOR EACH ROW "
                                 "SET NEW.qty = GREATEST(NEW.qty, 0)")
                      .arg(m_account));
        m_db.exec(QStringLiteral("CREATE DEFINER=%1 EVENT stock_count ON SCHEDULE EVERY 1 DAY STARTS '2031-01-01 00:00:00' "
                                 "DISABLE DO DELETE FROM stock WHERE qty < 0")
                      .arg(m_account));
    }
    ~ForeignDefinerObjects() { m_db.exec(QStringLiteral("DROP USER IF EXISTS %1").arg(m_account)); }
    ForeignDefinerObjects(const ForeignDefinerObjects &) = delete;
    ForeignDefinerObjects &operator=(const ForeignDefinerObjects &) = delete;

    const QString &User() const { return m_user; }
    // The account as a CREATE text names it.
    QString Definer() const { return QStringLiteral("`%1`@`localhost`").arg(m_user); }
    // The objects made under it, as the wizards name them.
    static QStringList Objects()
    {
        return {"procedure `restock`", "view `low_stock`", "trigger `stock_guard`", "event `stock_count`"};
    }

private:
    tidewell::test::TestDatabase &m_db;
    QString m_user;
    QString m_account;
};

// The lines that name the objects beside the tables as left out, sorted.
inline QStringList LeftOutLines()
{
    return {"Left out: event `purge_audit`",    "Left out: function `doubled`",  "Left out: procedure `add_order`",
            "Left out: trigger `orders_audit`", "Left out: view `all_big`",      "Left out: view `big_orders`"};
}

// The lines of a text (a log, a message) that begin with "Left out:", sorted.
inline QStringList LeftOutLinesOf(const QString &Text)
{
    QStringList out = Text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^Left out: ")));
    out.sort();
    return out;
}

// The copy holds every object of the source with the same text and every table with the same rows;
// the views return the same rows; the procedure and the trigger work there.
inline void ExpectSameDatabase(tidewell::test::TestDatabase &Copy, tidewell::test::TestDatabase &Source)
{
    const QStringList definitions = tidewell::test::ObjectDefinitions(Source);
    ASSERT_EQ(definitions.size(), 8) << definitions.join('\n').toStdString();
    EXPECT_EQ(tidewell::test::ObjectDefinitions(Copy), definitions);
    EXPECT_EQ(tidewell::test::TableChecksums(Copy), tidewell::test::TableChecksums(Source));
    for (const char *view : {"all_big", "big_orders"}) {
        const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(view));
        EXPECT_EQ(Copy.rows(sql), Source.rows(sql)) << view;
    }
    EXPECT_EQ(Copy.rows("SELECT * FROM big_orders ORDER BY id"), (QStringList{"2|100.00", "3|1000.00"}));
    Copy.exec("CALL add_order(4, 600)");
    EXPECT_EQ(Copy.scalar("SELECT @orders"), QStringLiteral("4"));
    EXPECT_EQ(Copy.scalar("SELECT what FROM audit WHERE order_id = 4"), QStringLiteral("added; semi;colon"));
    EXPECT_EQ(Copy.column("SELECT id FROM all_big ORDER BY id"), (QStringList{"3", "4"}));
}

} // namespace databaseobjects
