// The explorer's SQL Assistant against the test server: the layouts and contents by node, the
// table details, the header path, the check of objects gone from the server, the pages, and the
// assistant bar's splitters.
#include "shell/InspF.h"

#include "kit/KitImages.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/bars/DockSplitter.h"
#include "shell/OptClasses.h"
#include "tests/shell/ExplorerFixtures.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace dbwindowfixtures;
using namespace formfixtures;

namespace {

// Gives each test four tables of known shape and a way to read the assistant as plain strings. A
// test makes the explorer with Make, moves the focus with Select, and compares Headers, Rows or
// StatusValue with what the node should show. Tables made after Make are not in the tree until
// their group is loaded again.
struct ExplorerAssistantTest : explorerfixtures::ExplorerFixture {
    void SetUp() override
    {
        // The expected rows rest on these four tables: "one" has a single column, "t" has a
        // primary key and a two-column index, and "mem" and "aria" use other engines. A fifth
        // table here would change the "Tables|4" count and the group's row list.
        db.exec(QStringLiteral("CREATE TABLE one (amount decimal(10,2))"));
        db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20), KEY ix_name (name, id)) ENGINE=InnoDB"));
        db.exec(QStringLiteral("CREATE TABLE mem (id INT) ENGINE=MEMORY"));
        db.exec(QStringLiteral("CREATE TABLE aria (id INT) ENGINE=Aria"));
        ExplorerFixture::SetUp();
        // The starting state of the tests, set before Make builds the explorer: hosts hidden,
        // sub-objects shown, the fields as table details. Without the sub-objects a table node
        // would lack the children that the tests reach by index.
        scope.settings.SetShowHosts(false);
        scope.settings.SetShowTableSubobjs(true);
        scope.settings.SetTableDetails(OptTypes::tdFields);
    }
    TfmDBExplorer *Make() { return MakeConnected(); }
    // Focuses Node of the Databases tree and runs the node-change handling.
    void Select(TExplorerNode *Node, TExplorerTree *Tree = nullptr)
    {
        // No tree given means the Databases tree. The tree is made current before its node gets
        // the focus, and the timer's handler is called directly, so the list is up to date on
        // return without waiting for the timer.
        Tree = Tree ? Tree : explorer->tlObjects;
        explorer->SetCurrentTree(Tree);
        Tree->FocusNode(Node);
        explorer->ChangeTimerTimer();
    }
    QStringList Headers() const
    {
        QStringList out;
        const QTreeWidget *list = explorer->tlAssistant;
        // A hidden header reads as no captions at all, so a view without columns compares equal to
        // an empty list.
        if (list->isHeaderHidden())
            return out;
        for (int i = 0; i < list->columnCount(); ++i)
            out << list->headerItem()->text(i);
        return out;
    }
    // Each row as its cells joined with "|".
    QStringList Rows() const
    {
        QStringList out;
        const QTreeWidget *list = explorer->tlAssistant;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cells;
            // At least one cell is read, so an item left behind in a list without columns still
            // shows by its text.
            for (int c = 0; c < qMax(1, list->columnCount()); ++c)
                cells << list->topLevelItem(i)->text(c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QString StatusValue(const QString &Param) const
    {
        // Matches the whole first cell and returns all that follows the first bar, so a value with
        // a bar in it comes back uncut. The "<missing>" answer tells an absent parameter from an
        // empty value.
        for (const QString &row : Rows())
            if (row.section(QLatin1Char('|'), 0, 0) == Param)
                return row.section(QLatin1Char('|'), 1);
        return QStringLiteral("<missing>");
    }
};

TEST_F(ExplorerAssistantTest, ViewCodesAndColumnsByNodeWithHostsShownAndHidden)
{
    TfmDBExplorer *e = Make();
    // The action is triggered only when its state differs from the wanted one. The nodes are
    // looked up after that, in each pass, so no pointer taken before the toggle is used after it.
    for (const bool hosts : {false, true}) {
        if (e->aShowHosts->isChecked() != hosts)
            e->aShowHosts->trigger();
        SCOPED_TRACE(hosts ? "hosts shown" : "hosts hidden");
        TExplorerNode *database = e->FindDatabaseNode(e->tlObjects, sales);
        TExplorerNode *tables = e->FindGroupNode(sales, otTable);
        TExplorerNode *t = Table(e, QStringLiteral("t"));
        ASSERT_TRUE(database && tables && t);
        // The same codes are expected in both passes: the view does not depend on whether a host
        // level stands above the database. Under a table, Child(0) groups the fields and Child(1)
        // the indices. The last case is a single field, which has no columns to show.
        const struct {
            TExplorerNode *Node;
            int Code;
            QStringList Columns;
        } cases[] = {
            {database, 1000, {"Objects", "Count"}},
            {tables, 2002, {"Tables"}},
            {t, 3002, {"Field", "Type"}},
            {t->Child(0), 4004, {"Field"}},
            {t->Child(1), 4005, {"Index"}},
            {t->Child(0)->Child(0), 5004, {}},
        };
        for (const auto &c : cases) {
            Select(c.Node);
            EXPECT_EQ(e->AssistantViewCode(), c.Code) << c.Node->Caption().toStdString();
            EXPECT_EQ(Headers(), c.Columns) << c.Node->Caption().toStdString();
        }
        Select(database);
        // Functions are the server's, and tests running beside this one add and drop theirs: the
        // row counts what the group node holds.
        TExplorerNode *udfs = e->FindGroupNode(sales, otUDF);
        ASSERT_NE(udfs, nullptr);
        EXPECT_EQ(Rows(), QStringList({"Tables|4", QStringLiteral("UDFs|%1").arg(udfs->childCount())}));
        Select(tables);
        EXPECT_EQ(Rows(), QStringList({"aria", "mem", "one", "t"}));
        // Row 3 is "t" in the order just checked. The cast relies on the list's items being
        // explorer nodes, and the record must be there before the next line reads its Database.
        ASSERT_NE(static_cast<TExplorerNode *>(e->tlAssistant->topLevelItem(3))->Record(), nullptr);
        EXPECT_EQ(static_cast<TExplorerNode *>(e->tlAssistant->topLevelItem(3))->Record()->Database, sales)
            << "a group's items carry a copy of their node's record";
        EXPECT_TRUE(e->tlAssistant->GridLines());
        // The index group lists bare names in one column; the fields of each index appear only in
        // the table's own index details.
        Select(t->Child(1));
        EXPECT_EQ(Rows(), QStringList({"PRIMARY", "ix_name"}));
        Select(t);
        EXPECT_EQ(e->paObjects->text(), hosts ? QStringLiteral("Sales\\Tables\\t") : QStringLiteral("Tables\\t"))
            << "the path leaves out the tree's top node";
        Select(t->Child(0)->Child(0));
        EXPECT_EQ(Rows(), QStringList());
        EXPECT_FALSE(e->tlAssistant->GridLines());
        // Only with hosts shown does the database node have a parent to select, so the host's view
        // is checked in the second pass alone.
        if (hosts) {
            Select(database->ParentNode());
            EXPECT_EQ(e->AssistantViewCode(), 11);
            EXPECT_EQ(Headers(), QStringList({"Databases"}));
            EXPECT_EQ(Rows(), QStringList({"Sales"}));
            EXPECT_EQ(e->paObjects->toolTip(), QStringLiteral("Sales"));
        }
    }
}

TEST_F(ExplorerAssistantTest, TableDetailsFieldsIndicesAndStatus)
{
    // Made before Make, so the tree holds a node for it. The enum mixes small and capital letters
    // and the set has an escaped quote, to show where the capitals stop.
    db.exec(QStringLiteral("CREATE TABLE kinds (b BIT(8), u BIGINT UNSIGNED, e ENUM('a','B'), s SET('x','it''s'))"));
    TfmDBExplorer *e = Make();
    Select(Table(e, QStringLiteral("one")));
    EXPECT_EQ(Rows(), QStringList({"amount|DECIMAL(10,2)"})) << "the server's type in capitals";
    // ... its values as they are.
    Select(Table(e, QStringLiteral("kinds")));
    // Keywords are raised and quoted values are not: 'a' stays small beside 'B', and the doubled
    // quote in 'it''s' is kept.
    EXPECT_EQ(Rows(), QStringList({"b|BIT(8)", "u|BIGINT(20) UNSIGNED", "e|ENUM('a','B')", "s|SET('x','it''s')"}));
    Select(Table(e, QStringLiteral("one")));
    EXPECT_EQ(static_cast<TExplorerNode *>(e->tlAssistant->topLevelItem(0))->ImageIndex(), IMAGE_FIELD);
    // The commands on the selection follow their rules once a handler is there.
    EXPECT_FALSE(e->aDropObjects->isEnabled());
    // Empty handlers are enough: the test looks at the enabled state and never runs these two
    // commands.
    for (TAction *a : {e->aEditObjects, e->aDropObjects})
        a->OnExecute = [](TAction *) {};
    e->tlAssistant->topLevelItem(0)->setSelected(true);
    // The update is called by hand after the selection changes, so the states read next belong to
    // the new selection.
    e->alDBExplorer->UpdateActions();
    EXPECT_TRUE(e->aEditObjects->isEnabled());
    EXPECT_FALSE(e->aDropObjects->isEnabled()) << "a table's only column cannot be dropped";

    // Another detail on the same table: the captions change at the next node change.
    Select(Table(e, QStringLiteral("t")));
    EXPECT_EQ(Headers(), QStringList({"Field", "Type"}));
    e->aShowIndices->trigger();
    EXPECT_EQ(scope.settings.GetTableDetails(), OptTypes::tdIndices);
    EXPECT_TRUE(e->aShowIndices->isChecked());
    EXPECT_FALSE(e->aShowFields->isChecked());
    // The setting and the check marks change at once, while the list keeps its old captions until
    // the timer's handler runs.
    EXPECT_EQ(Headers(), QStringList({"Field", "Type"}));
    EXPECT_TRUE(e->ChangeTimer->isActive()) << "the change shows once the user pauses";
    e->ChangeTimerTimer();
    EXPECT_EQ(Headers(), QStringList({"Index", "Fields"}));
    // The fields of an index come in key order, not table order: ix_name was declared on (name,
    // id), though id is the table's first column.
    EXPECT_EQ(Rows(), QStringList({"PRIMARY|`id`", "ix_name|`name`, `id`"}));
    e->tlAssistant->topLevelItem(0)->setSelected(true);
    e->tlAssistant->topLevelItem(1)->setSelected(true);
    e->alDBExplorer->UpdateActions();
    EXPECT_FALSE(e->aEditObjects->isEnabled()) << "one index at a time";
    EXPECT_TRUE(e->aDropObjects->isEnabled());

    e->aShowTableStatus->trigger();
    // Here the real timer does the work, so the check polls until the captions have changed. The
    // status reads below depend on that wait.
    QTRY_COMPARE(Headers(), QStringList({"Param", "Value"}));
    EXPECT_EQ(StatusValue(QStringLiteral("Type")), QStringLiteral("InnoDB"));
    EXPECT_EQ(StatusValue(QStringLiteral("Check Time")), QStringLiteral("(none)")) << "never checked";
    EXPECT_EQ(StatusValue(QStringLiteral("Rows")), QStringLiteral("0"));
    // The time differs from run to run, so the test asks only that there is one.
    EXPECT_NE(StatusValue(QStringLiteral("Create Time")), QStringLiteral("(none)"));
    EXPECT_EQ(Rows().size(), 13);
    // The details setting is still the table status, so selecting another table shows its status
    // without a further command.
    for (const char *name : {"mem", "aria"}) {
        Select(Table(e, QLatin1String(name)));
        EXPECT_EQ(StatusValue(QStringLiteral("Type")), QLatin1String(name) == QLatin1String("mem") ? "MEMORY" : "Aria")
            << "the engine as the server names it";
    }
}

TEST_F(ExplorerAssistantTest, LongFieldNamesAndEveryPageTabShowWhole)
{
    db.exec(QStringLiteral("CREATE TABLE accounts (account_manager_identifier INT, id INT)"));
    TfmDBExplorer *e = Make();
    e->show();
    // The widths below are taken from a laid-out window, so it has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
    Select(Table(e, QStringLiteral("accounts")));
    QTreeWidget *list = e->tlAssistant;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    const QRect name = list->visualItemRect(list->topLevelItem(0));
    // The needed width is measured in the list's own font, so the check holds with whatever font
    // the machine has.
    const int text = list->fontMetrics().horizontalAdvance(QStringLiteral("account_manager_identifier"));
    // The name's column holds the text beside its picture (the designed 100 pixels did not).
    EXPECT_GE(list->header()->sectionSize(0), text + list->iconSize().width()) << name.width();
    // The Type column keeps room for its caption.
    EXPECT_GE(list->viewport()->width() - list->header()->sectionSize(0),
              list->fontMetrics().horizontalAdvance(QStringLiteral("Type")));
    // A short name leaves the column as designed.
    Select(Table(e, QStringLiteral("one")));
    // The widening for the long name is not kept: the column goes back to 100 when the next table
    // has short names.
    EXPECT_EQ(list->header()->sectionSize(0), 100);

    // No dock or window makes the explorer narrower than its row of page tabs, which shows every
    // tab whole (scroll buttons hid the last ones in a narrow dock).
    const QTabBar *tabs = e->pcMain->tabBar();
    EXPECT_GE(e->pcMain->minimumSizeHint().width(), tabs->sizeHint().width());
    EXPECT_GE(e->minimumSizeHint().width(), tabs->sizeHint().width());
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << tabs->tabText(i).toStdString();
}

TEST_F(ExplorerAssistantTest, ATableDroppedElsewhereIsReportedOnceAndItsNodeRemoved)
{
    db.exec(QStringLiteral("CREATE TABLE gone (id INT)"));
    TfmDBExplorer *e = Make();
    TExplorerNode *gone = Table(e, QStringLiteral("gone"));
    ASSERT_NE(gone, nullptr);
    // Dropped behind the explorer's back after the tree was loaded, which leaves a node without a
    // table.
    db.exec(QStringLiteral("DROP TABLE gone"));
    QStringList texts;
    // Keeps the text of each message and closes it with OK. A message without the label adds an
    // empty string, so it still counts in the size checks.
    const auto record = [&](QDialog *d) {
        auto *label = d->findChild<QLabel *>(QStringLiteral("Message"));
        texts << (label ? label->text() : QString());
        d->done(mrOk);
    };
    AnswerMessages({record}, [&] {
        Select(gone);
        return 0;
    });
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Table 'gone' is unavailable in the database."))) << texts[0].toStdString();
    EXPECT_EQ(Table(e, QStringLiteral("gone")), nullptr);
    // The next selection goes on as usual, without another report.
    AnswerMessages({}, [&] {
        Select(Table(e, QStringLiteral("t")));
        return 0;
    });
    EXPECT_EQ(texts.size(), 1);
    EXPECT_EQ(Rows().size(), 2);

    // A name that is only a pattern match of another table's is no proof of existence.
    db.exec(QStringLiteral("CREATE TABLE t_x (id INT)"));
    // The reload gives t_x its node. Then t_x is dropped and t1x made. In a LIKE pattern the
    // underscore stands for any one character, so "t_x" also matches t1x, and a check by pattern
    // alone would take the dropped table for present.
    e->LoadObjectGroup(otTable, sales, true);
    db.exec(QStringLiteral("DROP TABLE t_x"));
    db.exec(QStringLiteral("CREATE TABLE t1x (id INT)"));
    AnswerMessages({record}, [&] {
        Select(Table(e, QStringLiteral("t_x")));
        return 0;
    });
    EXPECT_EQ(texts.size(), 2);
    EXPECT_EQ(Table(e, QStringLiteral("t_x")), nullptr);
}

TEST_F(ExplorerAssistantTest, UserItemsWindowsPageAndTheTimer)
{
    TfmDBExplorer *e = Make();
    TExplorerNode *project = e->FindDatabaseNode(e->tlProjects, sales);
    auto *note = new TExplorerNode(QStringLiteral("note"), 9, NewExplorerRecord(QStringLiteral("note"), 9, sales));
    // The project node takes ownership of the added item. The note becomes Child(0), and the
    // folder added further down becomes Child(1).
    project->addChild(note);
    Select(note, e->tlProjects);
    EXPECT_TRUE(e->tlAssistant->isHidden()) << "a user item hides the list";
    Select(project, e->tlProjects);
    EXPECT_FALSE(e->tlAssistant->isHidden());
    // The same database has another view in the Project tree: code 1001 with one column, against
    // 1000 with a count column in the Databases tree.
    EXPECT_EQ(e->AssistantViewCode(), 1001);
    EXPECT_EQ(Headers(), QStringList({"Objects"}));
    EXPECT_EQ(e->paObjects->text(), QStringLiteral("Sales"));
    project->addChild(new TExplorerNode(QStringLiteral("folder"), IMAGE_FOLDER, NewExplorerRecord(QStringLiteral("folder"), IMAGE_FOLDER, sales)));
    Select(project->Child(1), e->tlProjects);
    EXPECT_EQ(e->paObjects->text(), QStringLiteral("Sales\\folder")) << "the Project tree's path keeps its top node";

    Select(Table(e, QStringLiteral("t")));
    // The list was filled just before, so its emptying shows. Changing the page clears it at once,
    // without the timer.
    e->pcMain->setCurrentWidget(e->tlWindows);
    EXPECT_EQ(e->tlAssistant->columnCount(), 0);
    EXPECT_TRUE(e->tlAssistant->isHeaderHidden());
    EXPECT_EQ(e->AssistantViewCode(), 0);
    EXPECT_EQ(e->tlAssistant->topLevelItemCount(), 0);
    e->pcMain->setCurrentIndex(0);
    EXPECT_EQ(e->tlAssistant->topLevelItemCount(), 0) << "empty until the next node change";

    // Focus changes restart the one-shot timer, which fills the list after the pause.
    e->tlObjects->FocusNode(e->FindGroupNode(sales, otTable));
    EXPECT_TRUE(e->ChangeTimer->isActive());
    QTRY_COMPARE(e->AssistantViewCode(), 2002);
    // A timer that is no longer active after filling the list shows that it fires once for each
    // start.
    EXPECT_FALSE(e->ChangeTimer->isActive());
    EXPECT_EQ(e->tlAssistant->topLevelItemCount(), 4);
}

TEST_F(ExplorerAssistantTest, TheBarTogglesAndItsSplittersFollowTheDock)
{
    TfmDBExplorer *e = Make();
    TBar *bar = e->GetSQLAssistantBar();
    ASSERT_NE(bar, nullptr);
    e->PlaceAssistantSplitters();
    EXPECT_TRUE(e->spBottom->Visible());
    EXPECT_FALSE(e->spTop->Visible());
    // The splitter lies directly above the dock and is 4 pixels away from its top, the same 4 that
    // the drag below takes off the extent.
    EXPECT_EQ(e->spBottom->Top(), e->spBottom->Dock()->Top() - 4);
    e->alDBExplorer->UpdateActions();
    EXPECT_TRUE(e->aToggleSQLA->isEnabled());
    EXPECT_TRUE(e->aToggleSQLA->isChecked());

    // Dragging the separator above the bottom dock sizes the panel: the new extent less 4.
    QDockWidget *dock = bar->DockWidget();
    // QRect's bottom() is the last row inside, so 1 is added to reach the edge. With the last row
    // at 599 the drag goes to 350, leaving 250 pixels, and less 4 the panel gets 246. The check
    // allows 2 either way.
    ASSERT_TRUE(e->spBottom->DragTo(e->spBottom->Dock()->Geometry().bottom() + 1 - 250));
    QTest::qWait(20);
    EXPECT_NEAR(dock->widget()->height(), 246, 2);

    e->aToggleSQLA->trigger();
    EXPECT_FALSE(bar->Visible());
    EXPECT_FALSE(e->spBottom->Visible());
    e->alDBExplorer->UpdateActions();
    EXPECT_FALSE(e->aToggleSQLA->isChecked());
    int size = 100;
    bool accept = true;
    // The flag goes in as true, so a refusal must be written by the handler. It is then passed on
    // as false to the top splitter's handler below, which must write the acceptance.
    e->spBottomCanResize(size, accept);
    EXPECT_FALSE(accept) << "a hidden bar refuses";
    // Hidden, the assistant is not filled (the list may hold what a node change filled in while
    // it showed: the explorer's 50 ms timer fires during the waits above on a slow machine).
    e->tlAssistant->clear();
    Select(Table(e, QStringLiteral("one")));
    EXPECT_EQ(e->tlAssistant->topLevelItemCount(), 0);

    e->aToggleSQLA->trigger();
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ(e->bccSQLAssistant->Control(), e->paAssistant);
    // Once the bar is in the top dock the two splitters change roles: the top one shows, one pixel
    // past the dock's lower end, and the bottom one hides.
    bar->SetDockControl(e->spTop->Dock());
    QTest::qWait(20);
    e->PlaceAssistantSplitters();
    EXPECT_TRUE(e->spTop->Visible());
    EXPECT_FALSE(e->spBottom->Visible());
    EXPECT_EQ(e->spTop->Top(), e->spTop->Dock()->Top() + e->spTop->Dock()->Height() + 1);
    e->spTopCanResize(size, accept);
    EXPECT_TRUE(accept) << "two bars in the top dock";
    // No dock means a floating bar, which needs neither splitter.
    bar->SetDockControl(nullptr);
    QTest::qWait(20);
    EXPECT_FALSE(e->spTop->Visible());
    EXPECT_FALSE(e->spBottom->Visible());
}

} // namespace
