// The Print Metadata window on the test server: moving objects between its lists by buttons,
// double clicks and drags, the printing options of mixed selections, the views and the database
// menu, and the preview of the chosen objects, printed to PDF.
#include "editors/FastRep.h"
#include "editors/reports/PrintMetadataF.h"
#include "kit/SohoBtns.h"
#include "model/MySQLRepository.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/DragDrop.h"
#include "shell/CommonFuncs.h"
#include "shell/ShellOpeners.h"
#include "tests/editors/MessageBoxes.h"
#include "tests/editors/ScratchFile.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using modaldriver::OnNextModal;

namespace {

// Takes column 0 of the top-level rows in display order, so a comparison with an expected list
// checks the order of the rows as well as which ones are there.
QStringList Names(const QTreeWidget *List)
{
    QStringList names;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        names << List->topLevelItem(i)->text(0);
    return names;
}

// Gives null when no row has that name and the first match when several do. Callers that pass the
// result straight on must know that the row exists.
QTreeWidgetItem *Row(const QTreeWidget *List, const QString &Name)
{
    const auto found = List->findItems(Name, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// Replaces the selection rather than adding to it. A missing name fails the test but returns from
// this helper alone: the names after it stay unselected and the calling test goes on.
void Select(QTreeWidget *List, const QStringList &Names)
{
    List->clearSelection();
    for (const QString &name : Names) {
        QTreeWidgetItem *row = Row(List, name);
        ASSERT_TRUE(row) << name.toStdString();
        row->setSelected(true);
    }
}

// A drag of a row of Source onto Target as the drag layer delivers it: the target is asked
// whether it takes the source, and a target that does gets the drop.
void DragRow(QTreeWidget *Source, const QString &Name, QTreeWidget *Target)
{
    // The handlers below get the two lists and a point but no row, so the selection is what tells
    // them which object is being dragged.
    Select(Source, {Name});
    TDragControl *target = TDragControl::Of(Target);
    ASSERT_TRUE(target && target->OnDragOver && target->OnDragDrop);
    // Calling the handlers directly skips the start of a real drag, so this checks that the source
    // list is set to begin one by itself.
    ASSERT_TRUE(TDragControl::Of(Source) && TDragControl::Of(Source)->DragAutomatic);
    // Starts as false, so a target whose handler leaves it alone refuses the drop. This is how a
    // list can turn down its own rows.
    bool accept = false;
    target->OnDragOver(Target, Source, QPoint(10, 10), TDragState::dsDragMove, accept);
    if (accept)
        target->OnDragDrop(Target, Source, QPoint(10, 10));
}

// Gives each test a server database with three tables and one function, registered under the alias
// pm and connected.
class PrintMetadataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        // MySQL keeps loadable functions per server, not per database. Building the name from the
        // test database's name keeps it apart from functions of other test databases.
        function = db.name() + QStringLiteral("_fn");
        standIn.emplace(db, function, 2, QStringLiteral("calc.so"), QStringLiteral("function"));
        // The tables are created out of order and in mixed case on purpose: a list sorted without
        // regard to case reads alpha, Beta, gamma, while a plain byte order would put Beta first.
        db.exec("CREATE TABLE gamma (id INT PRIMARY KEY, g TEXT)");
        // The C++ escape sends a backslash and an n, which the server stores as a line break in
        // the comment. The list is expected to show it as the two characters again, keeping the
        // description on one line.
        db.exec("CREATE TABLE alpha (id INT PRIMARY KEY, a VARCHAR(10), KEY a_key (a)) COMMENT 'first\\nline'");
        db.exec("CREATE TABLE Beta (b INT)");
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("pm"));
        ConfigureRegistration(database, db.name());
        SetRegisteredDatabases(repository.Databases());
        ASSERT_TRUE(database->Connect());
    }
    void TearDown() override
    {
        // The window goes first, while the database it shows is still connected. Deleting null
        // does nothing, so a test that opened no window passes through here too.
        delete PrintMetadataWindow();
        standIn.reset();
        // Walks the whole repository because a test may have registered further databases besides
        // the one from SetUp.
        for (int i = 0; i < repository.Databases()->Count(); ++i)
            repository.Databases()->GetItem(i)->Disconnect();
        // The registered list belongs to the repository member, which is destroyed after TearDown,
        // so the global pointer to it must be cleared here.
        SetRegisteredDatabases(nullptr);
        shellfixtures::ClearProductKey();
    }

    TfmPrintMetadata *Open()
    {
        TfmPrintMetadata *w = ShowPrintMetadata(database);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
    // The print list as name:sections.
    static QStringList Items(const TfmPrintMetadata *W)
    {
        // Sections is a sum of bits. The option test shows the values: clearing the fields takes 7
        // to 6, so they are 1, and adding the DDL takes 7 to 15, so it is 8. Indices and
        // description share the remaining 6.
        QStringList out;
        for (const auto &item : W->PrintList())
            out << QStringLiteral("%1:%2").arg(item->Name).arg(item->Sections);
        return out;
    }

    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
    QString function;
    std::optional<tidewell::test::StandInFunction> standIn;
};

TEST_F(PrintMetadataTest, ObjectsMoveBetweenTheListsAndAChosenOneIsNeverOffered)
{
    TfmPrintMetadata *w = Open();
    EXPECT_EQ(w->windowTitle(), "Print Metadata - [pm]");
    EXPECT_EQ(Names(w->tlAllObjects), (QStringList{"alpha", "Beta", "gamma"}));
    EXPECT_EQ(Row(w->tlAllObjects, "alpha")->text(1), "first\\nline");
    EXPECT_EQ(w->paAllObjectsHeader->text(), "Available tables");
    EXPECT_EQ(w->paPrintObjectsHeader->text(), "Tables for printing");
    // The first row is focused and selected.
    EXPECT_EQ(w->tlAllObjects->currentItem()->text(0), "alpha");

    // One action and the names expected in the available list and the print list after it.
    struct Step {
        const char *what;
        std::function<void()> act;
        QStringList all, print;
    };
    // The steps build on each other and cannot be reordered: each starts from the lists the one
    // before left. Reloading from the server, for example, happens while alpha and gamma are
    // chosen. The server still reports all three tables, yet Beta alone may be offered.
    const std::vector<Step> steps = {
        {"add the selected", [&] { Select(w->tlAllObjects, {"alpha", "gamma"}); w->buAdd->click(); },
         {"Beta"}, {"alpha", "gamma"}},
        {"remove by double click",
         [&] {
             // Emitting the signal does not select the row as a real double click would, so the
             // selection is made first.
             Select(w->tlPrintObjects, {"gamma"});
             emit w->tlPrintObjects->itemDoubleClicked(Row(w->tlPrintObjects, "gamma"), 0);
         },
         {"Beta", "gamma"}, {"alpha"}},
        {"add by double click",
         [&] {
             Select(w->tlAllObjects, {"Beta"});
             emit w->tlAllObjects->itemDoubleClicked(Row(w->tlAllObjects, "Beta"), 0);
         },
         {"gamma"}, {"alpha", "Beta"}},
        {"drag to the print list", [&] { DragRow(w->tlAllObjects, "gamma", w->tlPrintObjects); },
         {}, {"alpha", "Beta", "gamma"}},
        {"drag back", [&] { DragRow(w->tlPrintObjects, "Beta", w->tlAllObjects); }, {"Beta"}, {"alpha", "gamma"}},
        {"a drop on the list it came from changes nothing", [&] { DragRow(w->tlAllObjects, "Beta", w->tlAllObjects); },
         {"Beta"}, {"alpha", "gamma"}},
        {"the list again from the server", [&] { w->bbShowTables->trigger(); }, {"Beta"}, {"alpha", "gamma"}},
        {"remove all", [&] { w->buRemoveAll->click(); }, {"alpha", "Beta", "gamma"}, {}},
        {"add all", [&] { w->buAddAll->click(); }, {}, {"alpha", "Beta", "gamma"}},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(Names(w->tlAllObjects), step.all) << step.what;
        EXPECT_EQ(Names(w->tlPrintObjects), step.print) << step.what;
    }
    // The print list keeps the order of adding; tables get fields, indices and description.
    EXPECT_EQ(Items(w), (QStringList{"alpha:7", "Beta:7", "gamma:7"}));
    // Empties the print list for the checks below. ActionListUpdate is called directly so that the
    // enabled states are current when they are read.
    w->buRemoveAll->click();
    EXPECT_FALSE(w->paPrintOptions->isVisible());
    w->ActionListUpdate();
    EXPECT_FALSE(w->aPreview->isEnabled());
    EXPECT_FALSE(w->aPrint->isEnabled());
}

TEST_F(PrintMetadataTest, OptionBoxesShowMixedSelectionsAndFollowTheViews)
{
    TfmPrintMetadata *w = Open();
    Select(w->tlAllObjects, {"alpha", "Beta"});
    w->buAdd->click();
    // The boxes act on the rows selected in the print list, not on the whole list: the click takes
    // alpha from 7 to 6 and leaves Beta at 7.
    Select(w->tlPrintObjects, {"alpha"});
    EXPECT_TRUE(w->paPrintOptions->isVisible());
    EXPECT_EQ(w->chFields->checkState(), Qt::Checked);
    EXPECT_EQ(w->chDDL->checkState(), Qt::Unchecked);
    w->chFields->click();
    EXPECT_EQ(Items(w), (QStringList{"alpha:6", "Beta:7"}));

    // One with fields, one without: checked and grayed; a click gives both the fields.
    Select(w->tlPrintObjects, {"alpha", "Beta"});
    EXPECT_EQ(w->chFields->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(w->chIndices->checkState(), Qt::Checked);
    EXPECT_EQ(w->chDescription->checkState(), Qt::Checked);
    EXPECT_EQ(w->chDDL->checkState(), Qt::Unchecked);
    // Sets the fields bit in both rows: alpha goes from 6 to 7 and Beta stays at 7. The DDL click
    // then adds 8 to each, giving 15.
    w->chFields->click();
    EXPECT_EQ(w->chFields->checkState(), Qt::Checked);
    w->chDDL->click();
    EXPECT_EQ(Items(w), (QStringList{"alpha:15", "Beta:15"}));
    w->resize(700, 460);
    SaveShot(w, QStringLiteral("print-metadata.png"));
    // The box is now fully checked, so this click clears the bit in both rows, 15 to 14.
    w->chFields->click();
    EXPECT_EQ(Items(w), (QStringList{"alpha:14", "Beta:14"}));

    // Functions only: fields and indices disabled and unchecked; a function prints its DDL.
    w->bbShowUDFs->trigger();
    EXPECT_EQ(w->paAllObjectsHeader->text(), "Available UDFs");
    EXPECT_EQ(w->paPrintObjectsHeader->text(), "UDFs for printing");
    // The tables are still chosen but hidden, because the print list shows just the kind of the
    // current view. They appear again in the All view below.
    EXPECT_TRUE(Names(w->tlPrintObjects).isEmpty());
    ASSERT_TRUE(Row(w->tlAllObjects, function));
    Select(w->tlAllObjects, {function});
    w->buAdd->click();
    Select(w->tlPrintObjects, {function});
    for (QCheckBox *box : {w->chFields, w->chIndices}) {
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
        EXPECT_EQ(box->checkState(), Qt::Unchecked) << box->objectName().toStdString();
    }
    // A newly added function starts with different sections from a table, which begins at 7 with
    // its DDL off.
    EXPECT_EQ(w->chDDL->checkState(), Qt::Checked);
    EXPECT_EQ(w->chDescription->checkState(), Qt::Unchecked);

    // The All view shows both kinds, filled with the functions last.
    w->bbShowAll->trigger();
    EXPECT_TRUE(w->bbShowAll->Down());
    // ShowAll() reports false although the button is down, so the button is what tells that the
    // All view is active.
    EXPECT_FALSE(w->ShowAll());
    EXPECT_EQ(w->paAllObjectsHeader->text(), "Available objects");
    EXPECT_EQ(w->paPrintObjectsHeader->text(), "Objects for printing");
    // Switching views has not disturbed the choice: the rows come back in the order in which they
    // were added.
    EXPECT_EQ(Names(w->tlPrintObjects), (QStringList{"alpha", "Beta", function}));
    EXPECT_TRUE(Names(w->tlAllObjects).contains("gamma"));
    EXPECT_FALSE(Names(w->tlAllObjects).contains(function));
    Select(w->tlPrintObjects, {"alpha"});
    // alpha is a table, yet its fields box stays disabled here, as it was for the functions. Its
    // fields bit was cleared above, at 14, which agrees with the unchecked box.
    EXPECT_FALSE(w->chFields->isEnabled());
    EXPECT_EQ(w->chFields->checkState(), Qt::Unchecked);
}

TEST_F(PrintMetadataTest, TheDatabaseMenuSwitchesAndEmptiesThePrintList)
{
    tidewell::test::TestDatabase other;
    other.exec("CREATE TABLE other_t (x INT)");
    TMyDatabase *second = repository.AddDatabase();
    second->SetAlias(QStringLiteral("pm2"));
    ConfigureRegistration(second, other.name());
    // The opener is shared by the whole program, so the old one is kept and put back once the
    // switch is done.
    const auto previousConnect = ShellOpeners().ConnectDatabase;
    ShellOpeners().ConnectDatabase = [](TMyDatabase *Database) { Database->Connect(); };

    TfmPrintMetadata *w = Open();
    w->bbShowAll->trigger();
    // Chooses one object of each kind, so the switch must empty both.
    Select(w->tlAllObjects, {"alpha", function});
    w->buAdd->click();
    ASSERT_EQ(w->PrintList().size(), 2u);
    w->ActionListUpdate();
    EXPECT_TRUE(w->bbDatabases->isEnabled());

    // The popup handler is called directly to fill the menu. It lists both registered databases,
    // the current one included, which makes two items.
    w->pmDBListPopup();
    const QList<TBarItem *> items = w->DBListItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1]->Caption(), "pm2 [" + other.name() + "]");

    // A disconnected database: No keeps the window as it is.
    {
        // The answer holds for this block. SetUp connected just the first database, so choosing
        // the second raises the question.
        MessageBoxes boxes(mrNo);
        w->miSelDBClick(second);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains("'" + other.name() + "' is not active"));
    }
    EXPECT_EQ(w->GetDatabase(), database);
    EXPECT_EQ(w->PrintList().size(), 2u);
    // Yes connects it through the explorer; the All view is filled from it.
    {
        MessageBoxes boxes(mrYes);
        w->miSelDBClick(second);
    }
    EXPECT_EQ(w->GetDatabase(), second);
    EXPECT_EQ(w->windowTitle(), "Print Metadata - [pm2]");
    EXPECT_TRUE(w->PrintList().empty());
    EXPECT_TRUE(Names(w->tlPrintObjects).isEmpty());
    EXPECT_TRUE(w->bbShowAll->Down());
    const QStringList all = Names(w->tlAllObjects);
    EXPECT_TRUE(all.contains("other_t"));
    // The function is offered under the second database too because it belongs to the server,
    // while alpha stayed behind with the first database.
    EXPECT_TRUE(all.contains(function));
    EXPECT_FALSE(all.contains("alpha"));
    ShellOpeners().ConnectDatabase = previousConnect;

    // Opening the window again for the database it shows keeps the choice.
    Select(w->tlAllObjects, {"other_t"});
    w->buAdd->click();
    // The same window must come back, and unlike a switch to another database this must not empty
    // the print list.
    EXPECT_EQ(ShowPrintMetadata(second), w);
    EXPECT_EQ(Items(w), (QStringList{"other_t:7"}));
}

TEST_F(PrintMetadataTest, PreviewAndPrintShowTheChosenObjectsSortedByName)
{
    TfmPrintMetadata *w = Open();
    w->bbShowAll->trigger();
    // The objects are added one at a time as gamma, function, alpha, so the order of adding
    // differs from the order expected on paper.
    Select(w->tlAllObjects, {"gamma"});
    w->buAdd->click();
    Select(w->tlAllObjects, {function});
    w->buAdd->click();
    Select(w->tlAllObjects, {"alpha"});
    w->buAdd->click();
    w->ActionListUpdate();
    ASSERT_TRUE(w->aPreview->isEnabled());
    ASSERT_TRUE(w->aPrint->isEnabled());

    for (TAction *command : {w->aPreview, w->aPrint}) {
        const QString pdf = shellfixtures::Scratch(command->objectName() + QStringLiteral(".pdf"));
        // Must be set up before Execute, which opens the preview it is waiting for. Each command
        // writes its own file, so the second cannot pass on the first one's output.
        PrintNextPreviewTo(pdf);
        command->Execute();
        const QString text = PdfLayoutText(pdf);
        // indexOf gives -1 for missing text. Once alpha is known to be at 0 or later, the two
        // greater-than checks prove the other headings present as well as in order.
        const qsizetype alpha = text.indexOf(QLatin1String("Table: alpha"));
        const qsizetype gamma = text.indexOf(QLatin1String("Table: gamma"));
        const qsizetype udf = text.indexOf(QStringLiteral("UDF: ") + function);
        EXPECT_GE(alpha, 0) << command->objectName().toStdString() << text.toStdString();
        EXPECT_GT(gamma, alpha);
        EXPECT_GT(udf, gamma);
        EXPECT_FALSE(text.contains(QLatin1String("Table: Beta")));
        EXPECT_TRUE(text.contains(QLatin1String("calc.so")));
    }
}

} // namespace
