// Gestures on the diagram that change the database: what the table dialogs are opened with, what
// reaches the server (seen by the SQL monitor), what the diagram, the list of tables and the
// explorer show afterwards, and what a refusal leaves.
#include "tests/visual/VisualDDFixture.h"

#include "platform/Exception.h"
#include "platform/db/DbError.h"
#include "visual/designer/VQDLink.h"

#include <QTreeWidget>

using namespace visualddfixture;

namespace {

// Picks from the monitor's log the statements that begin with ALTER TABLE or DROP TABLE, in the
// order they were sent. Tests can then compare the exact list of changes while the reads the
// designer makes are left out. The match is case-sensitive and at the start of the text, so a
// statement with leading blanks or a comment would not be counted.
QStringList AlterStatements(const MonitorLog &Log)
{
    QStringList out;
    for (const QString &s : Log.Sent())
        if (s.startsWith(QStringLiteral("ALTER TABLE")) || s.startsWith(QStringLiteral("DROP TABLE")))
            out << s;
    return out;
}

} // namespace

TEST_F(VisualDDTest, TheTableListFollowsTablesMadeAndDroppedElsewhere)
{
    // Another client changes the tables; the explorer's Refresh tells the database's windows with a
    // notice that names no table. The list follows and keeps what the user had picked in it.
    MakeSample(db);
    TfmVisualDD *w = Open();
    // The selection is made before the tables change, because the last check is that it outlives
    // the reload of the list.
    for (QTreeWidgetItem *item : w->tlTables->findItems(QStringLiteral("orders"), Qt::MatchExactly))
        item->setSelected(true);
    db.exec(QStringLiteral("CREATE TABLE made_elsewhere (id INT PRIMARY KEY)"));
    db.exec(QStringLiteral("DROP TABLE notes"));
    // Without a notice the list still shows the old state. This proves that the update below comes
    // from ObjectChanged and not from some earlier refresh.
    EXPECT_FALSE(ListNames(w).contains(QStringLiteral("made_elsewhere")));
    // The empty name stands for no particular table, so the window has to read the whole list
    // again to find both the new table and the missing one.
    w->ObjectChanged(QString(), otTable, CHANGE_OBJECT);
    EXPECT_TRUE(ListNames(w).contains(QStringLiteral("made_elsewhere")));
    EXPECT_FALSE(ListNames(w).contains(QStringLiteral("notes")));
    // The selection is compared by text and not by item pointer, so the test holds whether the
    // list keeps its items or builds new ones.
    QStringList picked;
    for (QTreeWidgetItem *item : w->tlTables->selectedItems())
        picked << item->text(0);
    EXPECT_EQ(picked, QStringList{"orders"});
}

// Replaces the wizard with functions that create the table on the server and hand its name back
// through the reference. The command has only that name and the returned true to go by when it
// adds the box.
TEST_F(VisualDDTest, CreateTableAddsTheBoxAndTheListEntry)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    TableEditorOpeners().RunCreateTableWizard = [this](TMyDatabase *Database, QString &Name, bool OpenEditor) {
        EXPECT_EQ(Database, database);
        EXPECT_FALSE(OpenEditor);
        db.exec(QStringLiteral("CREATE TABLE fresh (id INT PRIMARY KEY)"));
        Name = QStringLiteral("fresh");
        return true;
    };
    // The enabled state is brought up to date by hand before it is read.
    w->UpdateActions();
    ASSERT_TRUE(w->aCreateTable->isEnabled());
    w->aCreateTable->Execute();
    ASSERT_NE(Box(w, QStringLiteral("fresh")), nullptr);
    EXPECT_EQ(Rows(Box(w, QStringLiteral("fresh"))), QStringList({"id"}));
    EXPECT_TRUE(ListNames(w).contains(QStringLiteral("fresh")));

    // A cancelled wizard adds nothing.
    TableEditorOpeners().RunCreateTableWizard = [](TMyDatabase *, QString &, bool) { return false; };
    w->aCreateTable->Execute();
    // The one object is the box of "fresh" from the accepted run, so the cancelled run added
    // neither a box nor anything else to the diagram.
    EXPECT_EQ(w->WorkArea->ObjectCount(), 1);

    // From the diagram's menu the table goes where the user right-clicked; a place where it would
    // overlap a box moves right past that box.
    QString next;
    // The name is captured by reference, so this one replacement serves all the later creations:
    // each sets next first and then runs the command.
    TableEditorOpeners().RunCreateTableWizard = [this, &next](TMyDatabase *, QString &Name, bool) {
        db.exec(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY)").arg(next));
        Name = next;
        return true;
    };
    w->WorkArea->SetZoom(100);
    TvQDTable *fresh = Box(w, QStringLiteral("fresh"));
    // Points are in diagram units. The first click hits a free place and is kept as it is. The
    // second lies 20 left of "fresh" at the same top, so the new box would run into it and goes 10
    // past its right edge: with a left of 100 and a width of 120, a click at 80 would place the
    // box at 230.
    const struct {
        const char *name;
        QPoint click;
        QPoint placed;
    } clicks[] = {{"clicked", {330, 210}, {330, 210}},
                  {"beside", {fresh->Left() - 20, fresh->Top()}, {fresh->Left() + fresh->Width() + 10, fresh->Top()}}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.name);
        next = QLatin1String(c.name);
        // The click positions are diagram units while the mouse event needs viewport pixels, so
        // the work area's own mapping converts them.
        const QPoint pixel = w->WorkArea->Mapping().ToPixels(c.click);
        QTest::mouseClick(w->WorkArea->viewport(), Qt::RightButton, {}, pixel);
        // The menu may open only after the click has returned, so its appearance is waited for.
        // The command must be triggered after that, as the place of the click belongs to this
        // opening of the menu.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->pmEdit->isVisible(); }));
        ASSERT_TRUE(w->pmEdit->actions().contains(w->aCreateTable));
        w->aCreateTable->trigger();
        // Hidden so that the wait in the next round sees a newly opened menu and not the one left
        // from this round.
        w->pmEdit->hide();
        TvQDTable *box = Box(w, next);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(QPoint(box->Left(), box->Top()), c.placed);
    }
    // The toolbar's command afterwards places as before (not at the last click).
    next = QStringLiteral("plain");
    // Run directly, with no menu opened before it. The clicked place must have been used up by the
    // menu's command, otherwise this box would be placed by an old click.
    w->aCreateTable->Execute();
    ASSERT_NE(Box(w, next), nullptr);
    EXPECT_NE(QPoint(Box(w, next)->Left(), Box(w, next)->Top()), QPoint(330, 210));
}

TEST_F(VisualDDTest, SetPrimaryKeyPresetsTheIndexDialogWithTheSelectedColumns)
{
    // The column names hold a comma and blanks on purpose. Joined without quoting they would come
    // apart in the wrong places: "a, b" alone would read as two columns.
    db.exec(QStringLiteral("CREATE TABLE pk (`a, b` INT NOT NULL, `c d` INT NOT NULL, e INT) ENGINE=InnoDB"));
    TfmVisualDD *w = Open();
    w->WorkArea->AddTable(QStringLiteral("pk"));
    TvQDTable *box = Box(w, QStringLiteral("pk"));
    std::vector<TIndexParams> seen;
    QString nameIn;
    // Records what the dialog is given before changing anything, then really adds the key, so that
    // the box has something new to read from the server. The incoming name is saved first because
    // the same reference carries the resulting name back.
    TableEditorOpeners().AddIndexWithParams = [&](QString &IndexName, TMyDatabase *, const TIndexParams &Params) {
        seen.push_back(Params);
        nameIn = IndexName;
        db.exec(QStringLiteral("ALTER TABLE pk ADD PRIMARY KEY (`a, b`, `c d`)"));
        IndexName = QStringLiteral("PRIMARY");
        return true;
    };

    SelectRows(box, {"a, b", "c d"});
    // Notices from opening the window and adding the box are dropped, so the exact comparison
    // below covers the primary key alone.
    notices.clear();
    EXPECT_TRUE(w->WorkArea->DoSetPrimaryKey(box));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].TableName, QStringLiteral("pk"));
    // Splitting the text again must give the two original names, which checks the quoting without
    // fixing how the quoted text looks.
    EXPECT_EQ(TStrings::SplitCommaText(seen[0].Fields), QStringList({"a, b", "c d"}));
    EXPECT_TRUE(seen[0].Primary);
    EXPECT_FALSE(seen[0].Fulltext);
    EXPECT_FALSE(seen[0].Unique);
    EXPECT_TRUE(nameIn.isEmpty());
    // A new primary key is announced with the foreign keys' kind of change, not with
    // CHANGE_FIELDS. Code that listens for key changes has to expect this.
    EXPECT_EQ(notices, std::vector<ExplorerNotice>({{"pk", otTable, CHANGE_FOREIGN_KEYS}}));
    // The box shows the new key.
    EXPECT_TRUE(static_cast<TvQDField *>(box->Items(0))->IsKey);

    // No selected column: the dialog still opens, with no columns.
    SelectRows(box, {});
    // This replacement declines, so DoSetPrimaryKey has to return false, yet the call is still
    // recorded to show that the dialog was reached.
    TableEditorOpeners().AddIndexWithParams = [&](QString &, TMyDatabase *, const TIndexParams &Params) {
        seen.push_back(Params);
        return false;
    };
    EXPECT_FALSE(w->WorkArea->DoSetPrimaryKey(box));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].Fields.isEmpty());
    EXPECT_TRUE(seen[1].Primary);
}

TEST_F(VisualDDTest, LinksBetweenInnoDBTablesPresetTheForeignKeyDialog)
{
    db.exec(QStringLiteral("CREATE TABLE parent (id INT PRIMARY KEY, code INT) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE child (id INT PRIMARY KEY, parent_id INT, up_id INT, KEY (parent_id), KEY (up_id)) ENGINE=InnoDB"));
    TfmVisualDD *w = Open();
    w->WorkArea->AddTable(QStringLiteral("parent"));
    w->WorkArea->AddTable(QStringLiteral("child"));
    TvQDTable *parent = Box(w, QStringLiteral("parent"));
    TvQDTable *child = Box(w, QStringLiteral("child"));
    std::vector<std::pair<QString, TForeignKeyParams>> seen;
    // Plays the dialog. The parameters are copied into seen before they are altered, so the checks
    // see the presets and not the answer. It accepts only a link from child to parent; the self
    // link later is recorded and refused.
    TableEditorOpeners().AddForeignKeyWithParams = [&](const QString &Table, TMyDatabase *, QString &KeyName,
                                                       TForeignKeyParams &Params) {
        seen.emplace_back(Table, Params);
        if (Table != QStringLiteral("child") || Params.ForeignTable != QStringLiteral("parent"))
            return false;
        db.exec(QStringLiteral("ALTER TABLE child ADD CONSTRAINT fk_cp FOREIGN KEY (parent_id) REFERENCES parent (id)"));
        KeyName = QStringLiteral("fk_cp");
        Params.Fields = QStringLiteral("parent_id");
        Params.ForeignFields = QStringLiteral("id");
        Params.DatabaseName = database->GetName();
        return true;
    };

    SelectRows(child, {"parent_id"});
    SelectRows(parent, {"id"});
    QString name, pkFields, fkFields;
    notices.clear();
    // The three strings are outputs. Despite its name, pkFields receives the columns of the
    // referencing table (parent_id of child) and fkFields the referenced ones (id of parent);
    // swapping them would turn the link round.
    EXPECT_TRUE(w->WorkArea->DoCreateLink(name, child, parent, pkFields, fkFields));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, QStringLiteral("child"));
    EXPECT_EQ(seen[0].second.Fields, QStringLiteral("parent_id"));
    EXPECT_EQ(seen[0].second.ForeignTable, QStringLiteral("parent"));
    EXPECT_EQ(seen[0].second.ForeignFields, QStringLiteral("id"));
    // The preset is the name of the database on the server, which is what the dialog needs to find
    // the referenced table.
    EXPECT_EQ(seen[0].second.DatabaseName, db.name());
    EXPECT_EQ(seen[0].second.OnDelete, myraRestrict);
    EXPECT_EQ(seen[0].second.OnUpdate, myraRestrict);
    EXPECT_EQ(name, QStringLiteral("fk_cp"));
    EXPECT_EQ(pkFields, QStringLiteral("parent_id"));
    EXPECT_EQ(fkFields, QStringLiteral("id"));
    // Only the referencing table is announced, as the key is part of the definition of child and
    // parent is not altered.
    EXPECT_EQ(notices, std::vector<ExplorerNotice>({{"child", otTable, CHANGE_FOREIGN_KEYS}}));

    // A link from a box to itself names its own table as the referenced one.
    SelectRows(child, {"up_id"});
    name.clear();
    // With the same box at both ends, the one selected column is preset on both sides, so up_id
    // appears as the column and as the referenced column. The refusal by the dialog comes back as
    // false.
    EXPECT_FALSE(w->WorkArea->DoCreateLink(name, child, child, pkFields, fkFields));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].second.ForeignTable, QStringLiteral("child"));
    EXPECT_EQ(seen[1].second.Fields, QStringLiteral("up_id"));
    EXPECT_EQ(seen[1].second.ForeignFields, QStringLiteral("up_id"));
}

TEST_F(VisualDDTest, ALinkWithAMyISAMTableShowsOnlyTheInnoDBMessage)
{
    db.exec(QStringLiteral("CREATE TABLE inno (id INT PRIMARY KEY) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE isam (id INT PRIMARY KEY, inno_id INT) ENGINE=MyISAM"));
    TfmVisualDD *w = Open();
    w->WorkArea->AddTable(QStringLiteral("inno"));
    w->WorkArea->AddTable(QStringLiteral("isam"));
    int dialogs = 0;
    // This counter has to stay at zero. It answers true so that a dialog opened by mistake would
    // also make DoCreateLink succeed and fail the check in the loop.
    TableEditorOpeners().AddForeignKeyWithParams = [&](const QString &, TMyDatabase *, QString &, TForeignKeyParams &) {
        ++dialogs;
        return true;
    };
    MessageBoxes boxes(mrOk);
    notices.clear();
    // Tries the MyISAM table first as the referencing side and then as the referenced one, since
    // either end alone must be enough to stop the link.
    for (const auto &[from, to] : {std::pair{"isam", "inno"}, std::pair{"inno", "isam"}}) {
        QString name, pk, fk;
        EXPECT_FALSE(w->WorkArea->DoCreateLink(name, Box(w, QLatin1String(from)), Box(w, QLatin1String(to)), pk, fk));
    }
    EXPECT_EQ(dialogs, 0);
    // Two attempts give exactly two messages, one for each direction, and no second message from
    // the server or the dialog.
    EXPECT_EQ(boxes.texts, QStringList(2, QStringLiteral("Foreign keys are supported by InnoDB table type only!")));
    EXPECT_TRUE(notices.empty());

    // The engine is read afresh: a table converted meanwhile passes.
    db.exec(QStringLiteral("ALTER TABLE isam ENGINE=InnoDB"));
    EXPECT_TRUE(w->IsInnoDBTable(QStringLiteral("isam")));
    // A blank name and an unknown table both count as not InnoDB and must give false, not an
    // exception.
    EXPECT_FALSE(w->IsInnoDBTable(QStringLiteral("   ")));
    EXPECT_FALSE(w->IsInnoDBTable(QStringLiteral("no_such")));
}

TEST_F(VisualDDTest, DroppingALinkSendsOneDropForeignKeyAndLeavesTheReferencedBox)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    w->WorkArea->AddTable(QStringLiteral("customers"));
    w->WorkArea->AddTable(QStringLiteral("orders"));
    ASSERT_EQ(w->WorkArea->Links.size(), 1);
    auto *link = static_cast<TvQDLink *>(w->WorkArea->Links.first());
    TvQDTable *customers = Box(w, QStringLiteral("customers"));
    // The serial and the position are taken before the drop. Together with the pointer they show
    // later that the box is the same object in the same place, not one removed and built again.
    const quint64 customersSerial = customers->Serial();
    const QRect customersAt = customers->GetBounds();
    // Yes is the standing answer. The queued No is used up by the first question, so the second
    // DropObject is confirmed.
    MessageBoxes boxes(mrYes);
    // The question names the key and its table; No drops nothing.
    boxes.answers = {mrNo};
    MonitorLog log;
    notices.clear();
    link->DropObject();
    Settle();
    // After No the link must still be in the diagram as well, because the same pointer is used for
    // the second attempt.
    EXPECT_TRUE(AlterStatements(log).isEmpty());
    ASSERT_EQ(w->WorkArea->Links.size(), 1);
    link->DropObject();
    Settle();
    EXPECT_EQ(boxes.texts, QStringList(2, "Are you sure to drop foreign key `fk_orders_customer` (`orders`)?"));
    // The question was asked twice but only the confirmed call sent anything. From here on the
    // link is gone from the diagram and its pointer must not be used.
    EXPECT_EQ(AlterStatements(log), QStringList({"ALTER TABLE `orders` DROP FOREIGN KEY `fk_orders_customer`"}));
    EXPECT_TRUE(w->WorkArea->Links.isEmpty());
    EXPECT_EQ(w->WorkArea->FindBySerial(customersSerial), customers);
    EXPECT_EQ(customers->GetBounds(), customersAt);
    EXPECT_EQ(notices, std::vector<ExplorerNotice>({{"orders", otTable, CHANGE_FOREIGN_KEYS}}));
    // Asks the server itself, so the test does not rest on the statement having merely been sent.
    EXPECT_TRUE(db.column(QStringLiteral("SELECT CONSTRAINT_NAME FROM information_schema.REFERENTIAL_CONSTRAINTS "
                                         "WHERE CONSTRAINT_SCHEMA = DATABASE() AND TABLE_NAME = 'orders'"))
                    .isEmpty());
}

TEST_F(VisualDDTest, DroppingThreeColumnsAsksOnceAndSendsOneAlterTable)
{
    // The blank in `b c` checks the quoting of names. The CHECK on keep serves twice: it must
    // survive the first drop unchanged, and it makes the server refuse the second.
    db.exec(QStringLiteral("CREATE TABLE wide (id INT PRIMARY KEY, a INT, `b c` INT, d INT, keep INT, "
                           "CONSTRAINT keep_positive CHECK (keep > 0)) ENGINE=InnoDB COMMENT='wide table'"));
    TfmVisualDD *w = Open();
    w->WorkArea->AddTable(QStringLiteral("wide"));
    TvQDTable *box = Box(w, QStringLiteral("wide"));
    SelectRows(box, {"a", "b c", "d"});
    MessageBoxes boxes(mrYes);
    MonitorLog log;
    notices.clear();
    box->FieldsList()->DropItem();
    EXPECT_EQ(boxes.texts, QStringList({"Are you sure you want to drop selected fields?\n`wide`.`a`\n`wide`.`b c`\n`wide`.`d`"}));
    // One statement for all three columns matters because the server carries out an ALTER TABLE as
    // a whole: either every column goes or none does.
    EXPECT_EQ(AlterStatements(log),
              QStringList({"ALTER TABLE `wide` DROP COLUMN `a`, DROP COLUMN `b c`, DROP COLUMN `d`"}));
    EXPECT_EQ(Rows(box), QStringList({"id", "keep"}));
    EXPECT_EQ(notices, std::vector<ExplorerNotice>({{"wide", otTable, CHANGE_FIELDS}}));
    // The rest of the definition is as it was: the check and the comment.
    TMyTable *table = database->FindTable(QStringLiteral("wide"), true);
    table->LoadCreateStatement();
    const QStringList rows{table->CreateStatement()};
    EXPECT_TRUE(rows[0].contains(QStringLiteral("CONSTRAINT `keep_positive` CHECK (`keep` > 0)"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(QStringLiteral("COMMENT='wide table'")));
    EXPECT_FALSE(rows[0].contains(QStringLiteral("`a`")));
    EXPECT_FALSE(rows[0].contains(QStringLiteral("`d`")));

    // A refusal drops none of them: the check needs its column.
    SelectRows(box, {"id", "keep"});
    log.statements.clear();
    notices.clear();
    // The server could drop id on its own but not keep. Since both are in one statement, id has to
    // stay too, and the error must reach the caller instead of being swallowed.
    EXPECT_THROW(box->FieldsList()->DropItem(), EDatabaseError);
    EXPECT_EQ(db.column(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                       "DATABASE() AND TABLE_NAME = 'wide' ORDER BY ORDINAL_POSITION")),
              QStringList({"id", "keep"}));
    // The box may change only after the server has agreed, so it still shows both rows, and no
    // window is told of a change that did not happen.
    EXPECT_EQ(Rows(box), QStringList({"id", "keep"}));
    EXPECT_TRUE(notices.empty());
}

TEST_F(VisualDDTest, ARefusedTableDropLeavesTheDiagramAsItWas)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    w->ReverseEngineer();
    // Building the diagram may mark it as changed. Clearing the mark here means that the later
    // check reacts only to the refused drop.
    w->Modified = false;
    TvQDTable *customers = Box(w, QStringLiteral("customers"));
    const QRect at = customers->GetBounds();
    const int links = int(w->WorkArea->Links.size());
    MessageBoxes boxes(mrYes);
    // Caught by hand and not with EXPECT_THROW, because the text must be examined too: it has to
    // show that the foreign key was the reason, not some other failure.
    try {
        customers->DropObject();
        ADD_FAILURE() << "the server dropped a referenced table";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(QStringLiteral("foreign key"), Qt::CaseInsensitive)
                    || e.Message().contains(QStringLiteral("foreign key"), Qt::CaseInsensitive))
            << e.Message().toStdString();
    }
    Settle();
    EXPECT_EQ(boxes.texts, QStringList({"Are you sure to drop table `customers`?"}));
    // Compares pointers, so a box that was removed and added again under the same name would not
    // pass.
    EXPECT_EQ(Box(w, QStringLiteral("customers")), customers);
    EXPECT_EQ(customers->GetBounds(), at);
    EXPECT_EQ(int(w->WorkArea->Links.size()), links);
    EXPECT_TRUE(ListNames(w).contains(QStringLiteral("customers")));
    EXPECT_FALSE(w->Modified);
    EXPECT_TRUE(db.column(QStringLiteral("SHOW TABLES")).contains(QStringLiteral("customers")));

    // A table nobody refers to goes, from the server, the diagram and the list.
    TvQDTable *notes = Box(w, QStringLiteral("notes"));
    notes->DropObject();
    Settle();
    // Looked up again by name, since the box behind notes may no longer exist after the drop.
    EXPECT_EQ(Box(w, QStringLiteral("notes")), nullptr);
    EXPECT_FALSE(ListNames(w).contains(QStringLiteral("notes")));
    EXPECT_FALSE(db.column(QStringLiteral("SHOW TABLES")).contains(QStringLiteral("notes")));
}

TEST_F(VisualDDTest, SelectedTablesAreDroppedReferencingTablesFirst)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    w->ReverseEngineer();
    // Parent before child in the selection.
    Select(w, {Box(w, QStringLiteral("orders")), Box(w, QStringLiteral("order_items"))});
    MessageBoxes boxes(mrYes);
    MonitorLog log;
    w->WorkArea->DropSelected();
    Settle();
    // The question lists the tables in the order of the selection, while the statements below run
    // the other way round: order_items refers to orders, so the server would refuse to drop orders
    // first.
    EXPECT_EQ(boxes.texts, QStringList({"Are you sure you want to drop selected objects?\n`orders`\n`order_items`"}));
    EXPECT_EQ(AlterStatements(log), QStringList({"DROP TABLE `order_items`", "DROP TABLE `orders`"}));
    EXPECT_EQ(BoxNames(w), QStringList({"customers", "employees", "notes"}));
    EXPECT_EQ(ListNames(w), QStringList({"customers", "employees", "notes"}));
}

// Selects two tables of which only the first to be dropped can go. The drop of orders takes effect
// in MySQL at once and cannot be rolled back when customers fails, so the diagram and the list
// must follow what was really dropped.
TEST_F(VisualDDTest, ADropScriptRefusedPartWayRemovesOnlyTheDroppedTables)
{
    MakeSample(db);
    // Another table keeps customers: dropping orders works, customers is refused.
    db.exec(QStringLiteral("CREATE TABLE invoices (id INT PRIMARY KEY, customer_id INT, "
                           "FOREIGN KEY (customer_id) REFERENCES customers (id)) ENGINE=InnoDB"));
    // order_items refers to orders and would make the server refuse the first drop already, before
    // the case that is tested here.
    db.exec(QStringLiteral("DROP TABLE order_items"));
    TfmVisualDD *w = Open();
    w->WorkArea->AddTable(QStringLiteral("customers"));
    w->WorkArea->AddTable(QStringLiteral("orders"));
    Select(w, {Box(w, QStringLiteral("customers")), Box(w, QStringLiteral("orders"))});
    MessageBoxes boxes(mrYes);
    // The error still has to come out of DropSelected, but only after the box of orders has been
    // dealt with, as the checks below show.
    EXPECT_THROW(w->WorkArea->DropSelected(), EDatabaseError);
    Settle();
    EXPECT_EQ(BoxNames(w), QStringList({"customers"}));
    EXPECT_FALSE(ListNames(w).contains(QStringLiteral("orders")));
    EXPECT_TRUE(ListNames(w).contains(QStringLiteral("customers")));
    EXPECT_EQ(db.column(QStringLiteral("SHOW TABLES")), QStringList({"customers", "employees", "invoices", "notes"}));
}

TEST_F(VisualDDTest, ColumnDialogsAndTheTableEditorRefreshTheBox)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"));
    TfmVisualDD *w = Open();
    w->WorkArea->AddTable(QStringLiteral("t"));
    TvQDTable *box = Box(w, QStringLiteral("t"));

    // Add a column.
    TableEditorOpeners().AddTableField = [this](const QString &Table, TMyDatabase *, int Position) {
        EXPECT_EQ(Position, -1);
        db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN added INT").arg(Table));
        return true;
    };
    notices.clear();
    box->FieldsList()->AddItem();
    EXPECT_EQ(Rows(box), QStringList({"id", "name", "added"}));
    EXPECT_EQ(notices, std::vector<ExplorerNotice>({{"t", otTable, CHANGE_FIELDS}}));

    // Edit the focused column.
    QString edited;
    // Only the name of the column handed over matters here, so the edit is declined and the table
    // stays as it is.
    TableEditorOpeners().EditTableField = [&](const QString &, const QString &Field, TMyDatabase *) {
        edited = Field;
        return false;
    };
    // Rows count from 0, so item 1 is name, after id.
    box->FieldsList()->SetFocusedItem(box->Items(1));
    box->FieldsList()->EditItem();
    EXPECT_EQ(edited, QStringLiteral("name"));

    // The table editor: the window that is active afterwards refreshes the box when it closes.
    QPointer<QWidget> editor;
    // The box finds its editor by looking at the active window once the opener has returned. The
    // replacement therefore has to show and activate its window and wait until it is active before
    // it returns.
    ShellOpeners().OpenTableEditor = [&](const QString &, TMyDatabase *) {
        editor = new QWidget;
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
        QApplication::setActiveWindow(editor);
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
    };
    box->Edit();
    ASSERT_TRUE(editor);
    EXPECT_EQ(box->EditorWindow(), editor.data());
    db.exec(QStringLiteral("ALTER TABLE t ADD COLUMN later INT"));
    // The column exists on the server, but the box still shows three rows while the editor is
    // open; closing the window is what triggers the refresh.
    EXPECT_EQ(Rows(box).size(), 3);
    const int before = box->Height();
    // A box grows with its table only if it showed every row before. The test stops here if that
    // is not so, as the growth checked below would then not be expected.
    ASSERT_EQ(before, box->FittedHeight()) << "the box showed every row";
    editor->close();
    Settle();
    EXPECT_EQ(Rows(box), QStringList({"id", "name", "added", "later"}));
    // It grew by a row and shows them all.
    EXPECT_GT(box->Height(), before);
    EXPECT_EQ(box->Height(), box->FittedHeight());

    // A box the user made smaller keeps its height.
    box->SetHeight(box->FittedHeight() - 30);
    const int smaller = box->Height();
    db.exec(QStringLiteral("ALTER TABLE t ADD COLUMN last_one INT"));
    box->Refresh();
    Settle();
    EXPECT_EQ(Rows(box).size(), 5);
    EXPECT_EQ(box->Height(), smaller);
}

TEST_F(VisualDDTest, TheSelfReferenceLoopStaysInsideTheDiagramAndItsPicture)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    w->ReverseEngineer();
    Settle();
    TvQDTable *employees = Box(w, QStringLiteral("employees"));
    TvQDLink *loop = w->WorkArea->FindLink(QStringLiteral("employees"), QStringLiteral("employees"));
    ASSERT_TRUE(employees && loop);
    // Five points make four segments. The count is asserted first because the loop over the
    // segments below relies on it to check any of them.
    ASSERT_EQ(loop->Points.size(), 5);
    // The whole loop inside the diagram, with room beyond it.
    const QRect diagram(0, 0, w->WorkArea->DiagramWidth(), w->WorkArea->DiagramHeight());
    for (const QPoint &p : std::as_const(loop->Points)) {
        EXPECT_TRUE(diagram.contains(p)) << p.x() << ", " << p.y() << " of the box at " << employees->Top();
        // The right and bottom of a QRect lie one less than its width and height, hence the 1: in
        // a diagram 1000 wide right() is 999, and a point at 980 leaves room for a reach of at
        // most 20.
        EXPECT_LE(p.x() + TvQDLink::SelfLinkReach, diagram.right() + 1);
        EXPECT_LE(p.y() + TvQDLink::SelfLinkReach, diagram.bottom() + 1);
    }
    // The saved picture shows every segment of it (the first one carries the key symbol).
    QImage picture;
    w->WorkArea->DrawToGraphic(&picture);
    const QRgb line = ColorToQColor(loop->Color()).rgb();
    // Starts at 1 to leave out the segment with the key symbol. With five points i runs through 1,
    // 2 and 3, and the middle of each segment is sampled, away from the corners: (100, 40) and
    // (120, 40) would give (110, 40).
    for (int i = 1; i + 1 < loop->Points.size(); ++i) {
        const QPoint m = (loop->Points[i] + loop->Points[i + 1]) / 2;
        // Stops before pixel() is asked for a point outside the picture, where it has no real
        // colour to return.
        ASSERT_TRUE(picture.rect().contains(m)) << i;
        EXPECT_EQ(picture.pixel(m), line) << "segment " << i;
    }
}
