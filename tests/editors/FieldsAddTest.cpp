/*
 * Drives the column-picking frame against a live server: two scratch tables are created, a
 * database object connects and loads them, and the frame fills its left list from the table it is
 * told to show. Columns then move between the two lists, and the table name is set again to see
 * what is kept. Each step relies on the one before it, so the tables exist before the connection
 * loads its list, and the frame gets the database before the table name.
 */
#include "editors/FieldsAddFr.h"
#include "kit/MyDualList.h"
#include "kit/SohoBtns.h"
#include "model/MySQLMeta.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QTreeWidget>
#include "tests/kit/DualListFixtures.h"

#include <gtest/gtest.h>

using tidewell::test::Server;

namespace {

TEST(FieldsAddTest, ListsTheTablesColumnsInOrderAndTheChosenOnesInTheirOrder)
{
    ASSERT_TRUE(tidewell::test::HaveServer());
    tidewell::test::TestDatabase sandbox;
    sandbox.exec(QStringLiteral("CREATE TABLE goods (id INT PRIMARY KEY, title VARCHAR(20), price DECIMAL(8,2), "
                                "stock INT)"));
    sandbox.exec(QStringLiteral("CREATE TABLE other (x INT)"));
    TMyDatabases databases{PublishedObject{}};
    TMyDatabase *db = databases.Add();
    db->SetAlias(QStringLiteral("sandbox"));
    db->SetHost(Server().host);
    db->SetPort(QString::number(Server().port));
    db->SetLogin(Server().user);
    db->SetPassword(Server().password);
    db->SetName(sandbox.name());
    ASSERT_TRUE(db->Connect());
    db->GetTables(true);

    TfrmFieldsAdd frame;
    frame.show();
    // With the frame at 400 by 200, the list must take up the whole area, without margins.
    frame.resize(400, 200);
    QApplication::processEvents();
    EXPECT_EQ(frame.dlFieldsList->geometry(), QRect(0, 0, 400, 200));
    EXPECT_TRUE(frame.dlFieldsList->CenterAlign());
    EXPECT_TRUE(frame.dlFieldsList->Button(0)->isHidden());
    EXPECT_FALSE(frame.dlFieldsList->Button(1)->isHidden());
    EXPECT_EQ(frame.dlFieldsList->LeftLabel()->text(), QStringLiteral("Available Fields"));
    EXPECT_EQ(frame.dlFieldsList->RightLabel()->text(), QStringLiteral("Included Fields"));

    frame.SetDatabase(db);
    frame.SetTableName(QStringLiteral("goods"));
    QTreeWidget *left = frame.dlFieldsList->LeftList();
    ASSERT_EQ(Captions(left), (QStringList{"id", "title", "price", "stock"}));
    // Each item carries its column's position in the table, 0 for id up to 3 for stock.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(TMyDualList::NodeData(left->topLevelItem(i)), i);
        EXPECT_EQ(TMyDualList::NodeImage(left->topLevelItem(i)), 4);
    }

    frame.dlFieldsList->AddItemByText(QStringLiteral("price"));
    frame.dlFieldsList->AddItemByText(QStringLiteral("id"));
    EXPECT_EQ(Captions(frame.dlFieldsList->RightList()), (QStringList{"price", "id"}));
    // Emptying the right list puts price and id back at their table positions, not at the end.
    frame.dlFieldsList->RemoveItems(true);
    EXPECT_EQ(Captions(left), (QStringList{"id", "title", "price", "stock"}));

    // Another table replaces the list; the same name again keeps it.
    frame.dlFieldsList->AddItemByText(QStringLiteral("title"));
    frame.SetTableName(QStringLiteral("goods"));
    EXPECT_EQ(Captions(frame.dlFieldsList->RightList()), QStringList{QStringLiteral("title")});
    frame.SetTableName(QStringLiteral("other"));
    EXPECT_EQ(Captions(left), QStringList{QStringLiteral("x")});
    EXPECT_EQ(frame.dlFieldsList->RightList()->topLevelItemCount(), 0);
    db->Disconnect();
}

} // namespace
