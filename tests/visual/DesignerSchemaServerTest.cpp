// The designer's view of a database on the real server: tables, columns with their reported types
// and key marks, and foreign keys read afresh.
#include "tests/model/MySQLFixtures.h"

#include "visual/designer/VQDSchema.h"

#include <gtest/gtest.h>

using namespace tidewell::test;

TEST(DesignerSchemaServer, ReadsTablesColumnsAndForeignKeys)
{
    TestDatabase server;
    // The doubled backtick stands for one, so the table is really named cust`s. Such a name goes
    // wrong wherever a query is built without quoting it properly.
    server.exec(QStringLiteral("CREATE TABLE `cust``s` (id INT UNSIGNED NOT NULL, code CHAR(4) NOT NULL, name "
                               "VARCHAR(40), PRIMARY KEY (id, code)) ENGINE=InnoDB"));
    // The key spans two columns, so the checks below can tell whether both field lists keep their
    // order and still match pair by pair.
    server.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, cust_id INT UNSIGNED, cust_code CHAR(4), "
                               "CONSTRAINT fk_cust FOREIGN KEY (cust_id, cust_code) REFERENCES `cust``s` (id, code)) "
                               "ENGINE=InnoDB"));
    server.exec(QStringLiteral("CREATE VIEW orders_view AS SELECT id FROM orders"));

    TMyDatabases list{PublishedObject{}};
    TMyDatabase *db = list.Add();
    ConfigureRegistration(db, server.name());
    // The alias differs from the database's name, which shows that the schema reports the alias.
    db->SetAlias(QStringLiteral("designer test"));
    ASSERT_TRUE(db->Connect());
    // The table list is loaded before the schema is asked about tables.
    db->GetTables(true);

    TvQDMySQLSchema schema(db);
    EXPECT_EQ(schema.Alias(), QStringLiteral("designer test"));
    EXPECT_TRUE(schema.SupportsDropForeignKey());
    EXPECT_TRUE(schema.HasTable(QStringLiteral("cust`s")));
    EXPECT_TRUE(schema.HasTable(QStringLiteral("orders")));
    EXPECT_FALSE(schema.HasTable(QStringLiteral("missing")));
    EXPECT_FALSE(schema.HasTable(QStringLiteral("orders_view"))) << "a view is no table of a diagram";
    // An unknown table gives no value at all, which callers can tell apart from a table that has
    // no foreign keys and gives an empty list.
    EXPECT_FALSE(schema.TableColumns(QStringLiteral("missing"), true).has_value());
    EXPECT_FALSE(schema.TableForeignKeys(QStringLiteral("missing"), true).has_value());

    const auto columns = schema.TableColumns(QStringLiteral("cust`s"), true);
    ASSERT_TRUE(columns.has_value());
    ASSERT_EQ(columns->size(), 3);
    EXPECT_EQ(columns->at(0).Name, QStringLiteral("id"));
    // Servers differ in whether they report a display width for integers, so just the start of the
    // type and its unsigned part are checked.
    EXPECT_TRUE(columns->at(0).NativeType.startsWith(QStringLiteral("int"))) << columns->at(0).NativeType.toStdString();
    EXPECT_TRUE(columns->at(0).NativeType.contains(QStringLiteral("unsigned")));
    EXPECT_TRUE(columns->at(0).IsKey);
    EXPECT_TRUE(columns->at(1).IsKey);
    EXPECT_FALSE(columns->at(2).IsKey);
    EXPECT_EQ(columns->at(2).NativeType, QStringLiteral("varchar(40)"));

    auto keys = schema.TableForeignKeys(QStringLiteral("orders"), true);
    ASSERT_TRUE(keys.has_value());
    ASSERT_EQ(keys->size(), 1);
    EXPECT_EQ(keys->at(0).Name, QStringLiteral("fk_cust"));
    EXPECT_EQ(keys->at(0).Fields, QStringList({"cust_id", "cust_code"}));
    EXPECT_EQ(keys->at(0).ReferenceTable, QStringLiteral("cust`s"));
    EXPECT_EQ(keys->at(0).ReferenceFields, QStringList({"id", "code"}));
    // FieldList is the same two names quoted with backticks and joined by a comma and a space.
    EXPECT_EQ(keys->at(0).FieldList, QStringLiteral("`cust_id`, `cust_code`"));

    // A key added on the server appears on the next reload.
    server.exec(QStringLiteral("ALTER TABLE orders DROP FOREIGN KEY fk_cust"));
    // The key was dropped directly on the server, so the schema has to read again to notice. The
    // result still has a value, because the table exists, but the list is empty.
    keys = schema.TableForeignKeys(QStringLiteral("orders"), true);
    ASSERT_TRUE(keys.has_value());
    EXPECT_TRUE(keys->isEmpty());
}

// Needs no server: the tables and keys are entered by hand.
TEST(DesignerSchema, MemorySchemaFollowsItsCaseRule)
{
    TvQDMemorySchema schema(QStringLiteral("mem"));
    schema.AddTable(QStringLiteral("Orders"), {{QStringLiteral("id"), QStringLiteral("int(11)"), true}});
    schema.AddTable(QStringLiteral("items"), {});
    schema.AddForeignKey(QStringLiteral("items"), {QStringLiteral("fk"), {QStringLiteral("order`id")},
                                                   QStringLiteral("Orders"), {QStringLiteral("id")}, {}, {}});
    EXPECT_TRUE(schema.HasTable(QStringLiteral("Orders")));
    // Case matters until the flag is cleared. The flag can change after tables are added, and the
    // same lookup then succeeds.
    EXPECT_FALSE(schema.HasTable(QStringLiteral("orders")));
    schema.CaseSensitive = false;
    EXPECT_TRUE(schema.HasTable(QStringLiteral("orders")));
    const auto keys = schema.TableForeignKeys(QStringLiteral("ITEMS"), true);
    ASSERT_TRUE(keys.has_value());
    // The backtick inside the field name is doubled by the quoting, so order`id becomes
    // `order``id`.
    EXPECT_EQ(keys->at(0).FieldList, QStringLiteral("`order``id`"));
    // The one forced read was made as "ITEMS" but is counted under "items", so the counter follows
    // the case rule as well.
    EXPECT_EQ(schema.ReloadCount(QStringLiteral("items")), 1);
    EXPECT_EQ(schema.Alias(), QStringLiteral("mem"));
}
