/*
 * Drives the dialog that reorders a table's columns against a real server and checks the result in
 * the server's own catalog. Each test registers a callback for the next modal dialog and then
 * opens it; the callback moves rows and presses a button while the opening call is still waiting.
 * A monitor log shows which statements were sent, so the tests can tell one ALTER from several or
 * none. The cases are a successful reorder, a cancelled or unchanged one, and a commit refused
 * once and then repeated.
 */
#include "editors/ReorderF.h"
#include "kit/SohoBtns.h"
#include "platform/classes/Application.h"
#include "model/MySQLRepository.h"
#include "shell/CommonFuncs.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The child table carries what a careless reorder could lose: rows, a default, an index and a
// foreign key.
class ReorderColumns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        // parent comes first because the foreign key of child refers to it, and both use InnoDB,
        // which enforces such keys.
        db.exec("CREATE TABLE parent (id INT PRIMARY KEY) ENGINE=InnoDB");
        db.exec("CREATE TABLE child (id INT PRIMARY KEY, name VARCHAR(20) NOT NULL DEFAULT 'n', parent_id INT, "
                "note TEXT, KEY kp (parent_id), CONSTRAINT fk_parent FOREIGN KEY (parent_id) REFERENCES parent (id)) "
                "ENGINE=InnoDB");
        db.exec("INSERT INTO parent VALUES (1), (2)");
        db.exec("INSERT INTO child VALUES (1, 'a', 1, 'x'), (2, 'b', 2, 'y')");
        database = repository.AddDatabase();
        ConfigureRegistration(database, db.name());
        ASSERT_TRUE(database->Connect());
    }
    void TearDown() override { database->Disconnect(); }

    // Asks the server through the test's own connection, so the answer does not depend on what the
    // repository has cached.
    QStringList Columns()
    {
        return db.column("SELECT column_name FROM information_schema.columns WHERE table_schema = DATABASE() AND "
                         "table_name = 'child' ORDER BY ordinal_position");
    }
    // The order the dialog shows at the moment, which may differ from the server's until OK
    // succeeds.
    static QStringList Rows(const TfmReorder *f)
    {
        QStringList out;
        for (int i = 0; i < f->tlColumns->topLevelItemCount(); ++i)
            out << f->tlColumns->topLevelItem(i)->text(0);
        return out;
    }
    static void Focus(TfmReorder *f, int Row) { f->tlColumns->setCurrentItem(f->tlColumns->topLevelItem(Row)); }

    shellfixtures::SettingsScope settings;
    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
};

TEST_F(ReorderColumns, OkMovesTheColumnsKeepingRowsAndKeys)
{
    // Packs the data into one string, 1:a:1:x,2:b:2:y. The columns are named, so the text stays
    // the same when their order in the table changes.
    const QString before = db.scalar("SELECT GROUP_CONCAT(CONCAT_WS(':', id, name, parent_id, note) ORDER BY id) FROM child");
    MonitorLog log;
    modaldriver::OnNextModal<TfmReorder>([&](TfmReorder *f) {
        EXPECT_EQ(Rows(f), (QStringList{"id", "name", "parent_id", "note"}));
        EXPECT_FALSE(f->buUp->isEnabled());
        // note to the top with the button, then name dragged onto the last row.
        Focus(f, 3);
        // Three clicks carry note from row 3 to row 0, which works because the focus follows the
        // moved row. The order is then note, id, name, parent_id.
        for (int i = 0; i < 3; ++i)
            f->buUp->Click();
        EXPECT_FALSE(f->buUp->isEnabled());
        QWidget *view = f->tlColumns->viewport();
        // name is now row 2, and dropping it on row 3 puts it after parent_id. The mouse events go
        // to the viewport, whose coordinates visualItemRect uses.
        const QPoint from = f->tlColumns->visualItemRect(f->tlColumns->topLevelItem(2)).center();
        const QPoint to = f->tlColumns->visualItemRect(f->tlColumns->topLevelItem(3)).center();
        Focus(f, 2);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, from + QPoint(0, 6));
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        EXPECT_EQ(Rows(f), (QStringList{"note", "id", "parent_id", "name"}));
        f->buOK->click();
    });
    EXPECT_TRUE(ShowReorderColumnsDialog("child", database));
    EXPECT_EQ(Columns(), (QStringList{"note", "id", "parent_id", "name"}));
    // Two columns moved, but the dialog must send them in a single statement.
    EXPECT_EQ(log.Sent().filter("ALTER TABLE").size(), 1) << log.Sent().join("\n").toStdString();
    EXPECT_EQ(db.scalar("SELECT GROUP_CONCAT(CONCAT_WS(':', id, name, parent_id, note) ORDER BY id) FROM child"), before);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM information_schema.referential_constraints WHERE constraint_schema = "
                        "DATABASE() AND constraint_name = 'fk_parent'"),
              "1");
    // The quotes are part of the expected value: MariaDB reports a string default as a quoted
    // literal.
    EXPECT_EQ(db.scalar("SELECT column_default FROM information_schema.columns WHERE table_schema = DATABASE() AND "
                        "table_name = 'child' AND column_name = 'name'"),
              "'n'");
}

TEST_F(ReorderColumns, CancelAndAnUnchangedOrderSendNothing)
{
    struct Case {
        const char *name;
        bool move, ok;
    };
    // The dialog's result follows the button, not the work done: OK without a move returns true
    // although no ALTER is sent.
    for (const Case &c : {Case{"cancel after a move", true, false}, Case{"OK without a move", false, true}}) {
        SCOPED_TRACE(c.name);
        MonitorLog log;
        modaldriver::OnNextModal<TfmReorder>([&](TfmReorder *f) {
            if (c.move) {
                Focus(f, 1);
                f->buDown->Click();
            }
            (c.ok ? f->buOK : f->buCancel)->click();
        });
        EXPECT_EQ(ShowReorderColumnsDialog("child", database), c.ok);
        EXPECT_TRUE(log.Sent().filter("ALTER").isEmpty()) << log.Sent().join("\n").toStdString();
        EXPECT_EQ(Columns(), (QStringList{"id", "name", "parent_id", "note"}));
    }
}

TEST_F(ReorderColumns, ARefusalKeepsTheDialogOpenWithTheUsersOrder)
{
    bool refuse = true;
    // Throws for as long as refuse is set. The flag is captured by reference, so the dialog
    // callback can lift the refusal between its two clicks on OK.
    repository.OnBeforeCommit = [&](TMetaObject *, bool &) {
        if (refuse)
            throw Exception(QStringLiteral("not now"));
    };
    QStringList errors;
    // Collects the error that the first OK raises. The handler refers to a local list, so it must
    // be removed before the test ends.
    SetApplicationExceptionHandler([&](const std::exception &E) { errors << QString::fromUtf8(E.what()); });
    QStringList kept;
    bool open = false;
    modaldriver::OnNextModal<TfmReorder>([&](TfmReorder *f) {
        Focus(f, 0);
        f->buDown->Click();
        f->buOK->click();
        // Lets pending events run, so that a dialog about to close would have done so before its
        // visibility is read.
        QTest::qWait(30);
        open = f->isVisible();
        kept = Rows(f);
        refuse = false;
        // The second OK sends the order left by the first attempt, with no further move.
        f->buOK->click();
    });
    EXPECT_TRUE(ShowReorderColumnsDialog("child", database));
    SetApplicationExceptionHandler({});
    EXPECT_EQ(errors, QStringList{"not now"});
    EXPECT_TRUE(open);
    EXPECT_EQ(kept, (QStringList{"name", "id", "parent_id", "note"}));
    EXPECT_EQ(Columns(), kept);
}

} // namespace
