/*
 * Exercises the foreign key dialog and the functions that open it, with real tables on a server. A
 * test first registers a handler for the next modal dialog and then calls the opening function,
 * which does not return until the handler has closed the dialog by OK, Cancel or reject. Results
 * are read back from information_schema as well as from the return value, so a test sees what the
 * server stored and not just what the form showed. The rule lists are tested apart, without a
 * dialog.
 */
#include "editors/AddForeignKeyF.h"
#include "shell/OkCancelFr.h"
#include "tests/editors/EditorDialogFixtures.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/DatabaseTraits.h"
#include "tests/support/RealClick.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using modaldriver::OnNextModal;

QStringList Items(const QComboBox *List)
{
    QStringList out;
    for (int i = 0; i < List->count(); ++i)
        out << List->itemText(i);
    return out;
}

// The versions sit on both sides of each boundary: 32349 offers nothing while 32350 offers three
// delete rules, and 40007 still has no update rules while 40008 has four of each kind.
TEST(ForeignKeyRules, TheRuleListsFollowTheServerVersion)
{
    const QStringList none, onDelete{"RESTRICT", "CASCADE", "SET NULL"},
        both{"RESTRICT", "NO ACTION", "CASCADE", "SET NULL"};
    struct Case {
        int version;
        QStringList deleteRules, updateRules;
    };
    const Case cases[] = {
        {32344, none, none},
        {32349, none, none},
        {32350, onDelete, none},
        {40007, onDelete, none},
        {40008, both, both},
        {101106, both, both},
    };
    // One combo box serves every case, so filling must also clear. At 32350 the delete pass leaves
    // three entries and the update pass right after it expects none.
    QComboBox list;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        const Traits traits(true, c.version);
        for (int rule : {0, 1}) {
            const QStringList &expected = rule == 0 ? c.deleteRules : c.updateRules;
            FillReferenceRules(&list, rule, &traits);
            EXPECT_EQ(Items(&list), expected) << "rule " << rule;
            // A list without rules is disabled with no current entry (-1); otherwise the first
            // one, RESTRICT, is preselected.
            EXPECT_EQ(list.isEnabled(), !expected.isEmpty());
            EXPECT_EQ(list.currentIndex(), expected.isEmpty() ? -1 : 0);
        }
    }
}

// Gives each test a parent and a child table that differ in what is indexed. In child, pid already
// has a foreign key, pcode has no index and pname is an indexed text column; in parent, id is the
// primary key and code has no index. The tests pick columns by these differences, so changing the
// tables changes which questions the dialog asks.
class ForeignKeyDialogTest : public ConnectedDatabaseTest
{
protected:
    void SetUp() override
    {
        ConnectedDatabaseTest::SetUp();
        db.exec("CREATE TABLE parent (id INT NOT NULL PRIMARY KEY, code INT NOT NULL) ENGINE=InnoDB");
        db.exec("CREATE TABLE child (id INT NOT NULL PRIMARY KEY, pid INT, pcode INT, pname VARCHAR(10),"
                " KEY by_name (pname), CONSTRAINT fk_parent FOREIGN KEY (pid) REFERENCES parent (id)"
                " ON DELETE CASCADE) ENGINE=InnoDB");
        // Loaded after the tables are created, so that the database object knows them when a
        // dialog asks for child.
        database->GetTables(true);
    }

    // The foreign keys of a table as the server has them: "name:columns>table(columns)".
    QStringList ServerKeys(const QString &Table)
    {
        // The view has one row per key column, so rows are grouped by constraint and joined in
        // column order on both sides. Requiring a referenced table leaves out primary and unique
        // keys. The key from SetUp comes back as "fk_parent:pid>parent(id)".
        return db.column(QStringLiteral("SELECT CONCAT(CONSTRAINT_NAME, ':', GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION),"
                                        " '>', REFERENCED_TABLE_NAME, '(', GROUP_CONCAT(REFERENCED_COLUMN_NAME ORDER BY"
                                        " ORDINAL_POSITION), ')') FROM information_schema.KEY_COLUMN_USAGE WHERE"
                                        " TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2' AND REFERENCED_TABLE_NAME IS NOT NULL"
                                        " GROUP BY CONSTRAINT_NAME, REFERENCED_TABLE_NAME ORDER BY CONSTRAINT_NAME")
                             .arg(db.name(), Table));
    }
    static void Choose(TfmAddForeignKey *Form, const QString &Table, const QString &Own, const QString &Referenced)
    {
        // The table is chosen before any columns, because the referenced columns to pick from are
        // those of that table.
        Form->cbForeignTable->setCurrentIndex(Form->cbForeignTable->findText(Table));
        Include(Form->dlFields, Own);
        Include(Form->dlForeignFields, Referenced);
    }
};

TEST_F(ForeignKeyDialogTest, UnindexedColumnsAreIndexedOnYesForBothTables)
{
    MessageBoxes boxes(mrYes);
    OnNextModal<TfmAddForeignKey>([](TfmAddForeignKey *form) {
        EXPECT_EQ(form->windowTitle(), "Add Foreign Key For 'child'");
        EXPECT_EQ(Items(form->cbForeignTable), (QStringList{"child", "parent"}));
        // Only the buttons that move the selected columns.
        EXPECT_TRUE(form->dlFields->Button(btAddAll)->isHidden());
        EXPECT_FALSE(form->dlFields->Button(btAddSelected)->isHidden());
        Choose(form, "parent", "pcode", "code");
        form->cbDeleteRule->setCurrentText("SET NULL");
        QTest::mouseClick(form->frmOkCancel->buOK, Qt::LeftButton);
    });
    EXPECT_TRUE(AddForeignKey("child", database));
    // Neither pcode nor code begins an index, so each table gets its own question, child first,
    // and both are answered with yes.
    EXPECT_EQ(boxes.texts, (QStringList{"Selected fields of the `child` table are not key fields. Create new key?",
                                        "Selected fields of the `parent` table are not key fields. Create new key?"}));
    // The new key is recognised by its columns, not its name, next to the fk_parent from SetUp.
    EXPECT_EQ(ServerKeys("child").size(), 2);
    EXPECT_TRUE(ServerKeys("child").join(' ').contains(":pcode>parent(code)")) << ServerKeys("child").join(' ').toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '%1'"
                                       " AND TABLE_NAME = 'parent' AND COLUMN_NAME = 'code'")
                            .arg(db.name())),
              "1");
    // Leaving out fk_parent, whose rule is CASCADE, leaves just the new key's row.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT DELETE_RULE FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE"
                                       " CONSTRAINT_SCHEMA = '%1' AND CONSTRAINT_NAME <> 'fk_parent'")
                            .arg(db.name())),
              "SET NULL");
}

// Columns an index begins with need no index of their own: no question, no new index, every index
// keeps its name (a new one would make the server drop the one it made for an earlier key).
TEST_F(ForeignKeyDialogTest, ColumnsAnIndexBeginsWithAskNothingAndKeepTheIndices)
{
    // Both indices have two columns with the one to be used in front, so a check for an exact
    // match of columns would not be enough to pass.
    db.exec("ALTER TABLE child ADD KEY by_code_name (pcode, pname)");
    db.exec("ALTER TABLE parent ADD KEY by_code_id (code, id)");
    // STATISTICS lists an index once per column, so DISTINCT is needed to get by_code_name once
    // and not twice.
    const auto indices = [this](const QString &Table) {
        return db.column(QStringLiteral("SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                                        "DATABASE() AND TABLE_NAME = '%1' ORDER BY INDEX_NAME")
                             .arg(Table));
    };
    // Taken before any key is added, to be compared with the names left at the end.
    const QStringList child = indices("child"), parent = indices("parent");
    ASSERT_EQ(child, (QStringList{"by_code_name", "by_name", "fk_parent", "PRIMARY"}));
    MessageBoxes boxes(mrYes);
    // pid is the column of the index the server made for fk_parent; pcode begins by_code_name, and
    // code begins by_code_id.
    for (const auto &[own, referenced] : {std::pair{"pid", "id"}, std::pair{"pcode", "code"}}) {
        SCOPED_TRACE(own);
        // Registered anew in each pass, since each pass opens a dialog of its own.
        OnNextModal<TfmAddForeignKey>([&](TfmAddForeignKey *form) {
            Choose(form, "parent", own, referenced);
            QTest::mouseClick(form->frmOkCancel->buOK, Qt::LeftButton);
        });
        EXPECT_TRUE(AddForeignKey("child", database));
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(indices("child"), child);
    EXPECT_EQ(indices("parent"), parent);
    // These are fk_parent and the two just added; the second key on pid to parent(id) counts
    // separately.
    EXPECT_EQ(ServerKeys("child").size(), 3) << ServerKeys("child").join(' ').toStdString();
}

TEST_F(ForeignKeyDialogTest, ViewModeShowsTheKeyWithOkDisabled)
{
    OnNextModal<TfmAddForeignKey>([](TfmAddForeignKey *form) {
        EXPECT_EQ(form->windowTitle(), "View Foreign Key 'fk_parent' For 'child'");
        EXPECT_FALSE(form->frmOkCancel->buOK->isEnabled());
        EXPECT_EQ(form->cbForeignTable->currentText(), "parent");
        EXPECT_EQ(form->SelectedFields(), QStringList{"pid"});
        EXPECT_EQ(form->SelectedForeignFields(), QStringList{"id"});
        EXPECT_EQ(form->cbDeleteRule->currentText(), "CASCADE");
        // SetUp gave no update rule, and the dialog shows that as RESTRICT.
        EXPECT_EQ(form->cbUpdateRule->currentText(), "RESTRICT");
        QTest::mouseClick(form->frmOkCancel->buCancel, Qt::LeftButton);
    });
    // The last argument selects view mode. Leaving by Cancel returns false, and the key on the
    // server is unchanged.
    EXPECT_FALSE(EditForeignKey("child", database, "fk_parent", true));
    EXPECT_EQ(ServerKeys("child"), QStringList{"fk_parent:pid>parent(id)"});
    // No handler is registered here: an unknown key name has to return false without opening a
    // dialog.
    EXPECT_FALSE(EditForeignKey("child", database, "no_such_key", false)) << "nothing shown";
}

TEST_F(ForeignKeyDialogTest, ARefusedKeyKeepsTheDialogAndTheServersKeys)
{
    MessageBoxes boxes(mrOk);
    OnNextModal<TfmAddForeignKey>([&boxes](TfmAddForeignKey *form) {
        // A text column cannot reference an integer one.
        Choose(form, "parent", "pname", "id");
        // Both columns are already indexed, pname by by_name and id as the primary key, so no
        // index question comes first and the one message is the server's refusal.
        ClickAndSettle(form->frmOkCancel->buOK, &boxes, 1);
        ASSERT_EQ(boxes.texts.size(), 1);
        // Servers word this refusal differently, so either text will do.
        EXPECT_TRUE(boxes.texts[0].contains("errno: 150") || boxes.texts[0].contains("incorrectly formed"))
            << boxes.texts[0].toStdString();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->SelectedFields(), QStringList{"pname"});
        EXPECT_EQ(form->SelectedForeignFields(), QStringList{"id"});
        // The dialog is still open after the refusal and has to be cancelled, or the call that
        // opened it would not return.
        QTest::mouseClick(form->frmOkCancel->buCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(AddForeignKey("child", database));
    EXPECT_EQ(ServerKeys("child"), QStringList{"fk_parent:pid>parent(id)"});
    // The table object's own list is checked too, since a failed attempt must not leave an entry
    // there that the server does not have.
    const TMyForeignKeys *keys = database->FindTable("child", false)->ForeignKeys();
    ASSERT_EQ(keys->Count(), 1) << "the refused key left no item";
    EXPECT_EQ(keys->GetItem(0)->GetName(), "fk_parent");
}

TEST_F(ForeignKeyDialogTest, EditingReplacesTheKeyAndParametersComeBack)
{
    OnNextModal<TfmAddForeignKey>([](TfmAddForeignKey *form) {
        EXPECT_EQ(form->windowTitle(), "Edit Foreign Key 'fk_parent' For 'child'");
        EXPECT_TRUE(form->frmOkCancel->buOK->isEnabled());
        // Only the update rule is touched, so the CASCADE delete rule found afterwards shows that
        // the other settings are carried over.
        form->cbUpdateRule->setCurrentText("CASCADE");
        QTest::mouseClick(form->frmOkCancel->buOK, Qt::LeftButton);
    });
    EXPECT_TRUE(EditForeignKey("child", database, "fk_parent", false));
    // Run while fk_parent is the only key in the schema, so the query gives a single row.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT(DELETE_RULE, '/', UPDATE_RULE) FROM"
                                       " information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = '%1'")
                            .arg(db.name())),
              "CASCADE/CASCADE");

    // With both columns indexed beforehand, pressing OK raises no question about creating a key,
    // which this test has no answer ready for.
    db.exec("ALTER TABLE parent ADD KEY by_code (code)");
    db.exec("ALTER TABLE child ADD KEY by_pcode (pcode)");
    OnNextModal<TfmAddForeignKey>([](TfmAddForeignKey *form) {
        EXPECT_EQ(form->SelectedFields(), QStringList{"pcode"});
        EXPECT_EQ(form->SelectedForeignFields(), QStringList{"code"});
        EXPECT_EQ(form->cbDeleteRule->currentText(), "SET NULL");
        form->cbUpdateRule->setCurrentText("NO ACTION");
        QTest::mouseClick(form->frmOkCancel->buOK, Qt::LeftButton);
    });
    QString keyName;
    // The parameters go both ways: they prefill the dialog, and after OK they hold what was
    // chosen. DatabaseName goes in unset and comes back as the current database, and OnUpdate
    // changes from RESTRICT to NO ACTION.
    TForeignKeyParams params{QStringLiteral("pcode"), QString(), QStringLiteral("parent"), QStringLiteral("code"),
                             myraSetNull, myraRestrict};
    EXPECT_TRUE(AddForeignKeyWithParams("child", database, keyName, params));
    EXPECT_EQ(params.Fields, "pcode");
    EXPECT_EQ(params.DatabaseName, db.name());
    EXPECT_EQ(params.ForeignTable, "parent");
    EXPECT_EQ(params.ForeignFields, "code");
    EXPECT_EQ(params.OnDelete, myraSetNull);
    EXPECT_EQ(params.OnUpdate, myraNoAction);
    EXPECT_EQ(ServerKeys("child").size(), 2);
}

} // namespace

// The dual lists under real single clicks, with the dialog opened as the designer opens it: from
// the release of a mouse button in another window (the end of a drag between two tables). One
// click picks a column, one click on the arrow moves it; back the same way.
TEST_F(ForeignKeyDialogTest, ArrowButtonsMoveTheClickedColumnOnOneRealClick)
{
    QWidget designer;
    designer.resize(200, 100);
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    // Collects the contents of both lists as "left | right" at three points: on opening, after
    // adding and after removing.
    QStringList seen;
    OnNextModal<TfmAddForeignKey>([&seen](TfmAddForeignKey *form) {
        TMyDualList *list = form->dlFields;
        const auto names = [](const QTreeWidget *Tree) {
            QStringList out;
            for (int i = 0; i < Tree->topLevelItemCount(); ++i)
                out << Tree->topLevelItem(i)->text(0);
            return out.join(',');
        };
        // Finds the item by its text at every click, as its place changes when it moves between
        // lists. The rectangle is in viewport coordinates, so the viewport receives the click.
        const auto clickItem = [](QTreeWidget *Tree, const QString &Text) {
            QTreeWidgetItem *item = Tree->findItems(Text, Qt::MatchExactly).value(0);
            EXPECT_TRUE(item) << Text.toStdString();
            if (item)
                RealClick(Tree->viewport(), Tree->visualItemRect(item).center());
        };
        seen << names(list->LeftList()) + " | " + names(list->RightList());
        clickItem(list->LeftList(), "pname");
        RealClick(list->Button(btAddSelected), list->Button(btAddSelected)->rect().center());
        seen << names(list->LeftList()) + " | " + names(list->RightList());
        clickItem(list->RightList(), "pname");
        RealClick(list->Button(btRemoveSelected), list->Button(btRemoveSelected)->rect().center());
        seen << names(list->LeftList()) + " | " + names(list->RightList());
        form->reject();
    });
    bool opened = false;
    QString keyName;
    TForeignKeyParams params;
    // The key is preset to pid, so that column already stands on the right when the dialog opens.
    params.Fields = "pid";
    params.DatabaseName = db.name();
    params.ForeignTable = "parent";
    params.ForeignFields = "id";
    // Runs the stored function inside the handling of a mouse release. Run is emptied before it is
    // called, so a further release arriving while the dialog is open cannot open a second one.
    // Returning false lets the event go on to the window as usual.
    struct OnRelease : QObject {
        std::function<void()> Run;
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() == QEvent::MouseButtonRelease && Run)
                std::exchange(Run, nullptr)();
            return false;
        }
    } onRelease;
    // The flag is set before the call that blocks, so it tells whether the release arrived at all,
    // separately from what the dialog did.
    onRelease.Run = [&] {
        opened = true;
        AddForeignKeyWithParams("child", database, keyName, params);
    };
    // The filter is declared after the window and so is destroyed first; Qt drops a destroyed
    // object from the filters of a window.
    designer.installEventFilter(&onRelease);
    ActivateOtherWindow();
    RealClick(&designer, designer.rect().center());
    ASSERT_TRUE(opened);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], "id,pcode,pname | pid");
    // The added column goes below pid on the right, and removing it restores the opening state.
    EXPECT_EQ(seen[1], "id,pcode | pid,pname");
    EXPECT_EQ(seen[2], "id,pcode,pname | pid");
}
