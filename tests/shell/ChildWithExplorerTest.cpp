// The base of windows with an object explorer pane: the lazy build, the pane's visibility and the
// main window's command, the splitters by dock, and how nodes are drawn.
#include "shell/ChildWithExplorerF.h"

#include "platform/bars/Bars.h"
#include "platform/bars/DockSplitter.h"
#include "shell/OptClasses.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/DBWindowFixtures.h"

#include <QDockWidget>
#include <QImage>
#include <gtest/gtest.h>

using namespace dbwindowfixtures;
using shellfixtures::SettingsScope;

namespace {

// A table window whose pane lists the table's columns with their types under a Fields folder.
class TestExplorerWindow : public TfmChildWithExplorer
{
public:
    TestExplorerWindow() { setObjectName(QStringLiteral("fmTestExplorer")); }
    int GetObjectTypeCode() const override { return otTable; }
    // Without a database there is no key to build, so the storage key is empty; with one it is the
    // database's desktop key followed by the Tables folder.
    QString GetStorageKey() const override { return GetDatabase() ? DatabaseDesktopKey(GetDatabase()) + QStringLiteral("\\Tables") : QString(); }
    QString GetStorageSection() const override { return GetObjectName(); }
    void ShowSQLHelp() override {}
    void CompileObject() override {}
    void PrintObject() override {}
    void BuildExplorerTree() override
    {
        ++builds;
        // The folder goes in before the base method runs, so a refresh that follows finds it as
        // folder 0. RefreshExplorerTree returns early when that folder is missing.
        AddExplorerNode(GetExplorerRoot(), QStringLiteral("Fields"), IMAGE_FOLDER, nullptr);
        TfmChildWithExplorer::BuildExplorerTree();
    }
    void RefreshExplorerTree(TExplorerNode *Node) override
    {
        // Counted before the early return below, so the tests see calls that change nothing as
        // well.
        ++refreshes;
        TExplorerNode *fields = GetExplorerFolder(0);
        // A refresh of a single node is ignored here; just the call with a null node lists the
        // columns again.
        if (Node || !fields)
            return;
        // takeChildren hands the old nodes over, so they must be deleted here. Without this step a
        // second refresh would leave six fields in the folder instead of three.
        qDeleteAll(fields->takeChildren());
        for (const auto &[name, type] : columns)
            AddExplorerNode(fields, name, IMAGE_FIELD, std::make_unique<TExplObject>(TExplObject{name, type, 4, 0}));
        // The fields need to be unfolded: the drawing test reads their row rectangles, and rows
        // under a closed folder have none.
        fields->setExpanded(true);
    }

    // The third type is two blanks on purpose: such a field must show no brackets at all.
    QList<QPair<QString, QString>> columns{{"id", "INT"}, {"name", "VARCHAR(20)"}, {"note", "  "}};
    int builds = 0, refreshes = 0;
};

struct ChildWithExplorerTest : ::testing::Test {
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        module = std::make_unique<TdmGlobal>();
        sales = module->Repository->AddDatabase();
        sales->SetAlias(QStringLiteral("Sales"));
        ConfigureRegistration(sales, db.name());
        // Set before a window opens, because a new window takes the first visibility of its pane
        // from this setting.
        scope.settings.SetShowObjExplorer(true);
        frame.showMDI(QRect(0, 0, 900, 650));
        // Stands in for the main window's wiring: trigger() reaches the active window's pane
        // through this connection.
        QObject::connect(frame.objExplorer, &QAction::triggered, [] { ToggleActiveObjExplorer(); });
    }
    void TearDown() override
    {
        // The windows hold a pointer to sales, which came from the module's repository. They are
        // closed and their pending deletions run before the module goes.
        manager.CloseAll();
        FlushDeletes();
        module.reset();
        shellfixtures::ClearProductKey();
    }
    TestExplorerWindow *OpenShown(const QString &Name)
    {
        auto *window = CreateForm<TestExplorerWindow>();
        window->OpenObject(Name, sales);
        // Later checks read isVisible and painted pixels, so the window must really be on screen.
        // This is EXPECT because the ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->Frame()));
        // The main command acts on the active window, so the new one is activated explicitly.
        frame.area->setActiveSubWindow(window->MDISubWindow());
        return window;
    }

    SettingsScope scope;
    tidewell::test::TestDatabase db;
    TdmImages images;
    // Created in SetUp and not as a plain member, so that the key is cleared before the module is
    // constructed.
    std::unique_ptr<TdmGlobal> module;
    // Borrowed from the module's repository; it dangles once TearDown has reset the module.
    TMyDatabase *sales = nullptr;
    MainFrameWithView frame;
    TqdWindowsManager manager;
    OpenersScope openers;
};

TEST_F(ChildWithExplorerTest, TheTreeIsBuiltOnceWhenNameAndDatabaseAreKnown)
{
    auto *window = CreateForm<TestExplorerWindow>();
    // A name of blanks counts as no name, so setting the database next is not enough to start the
    // build.
    window->SetObjectName(QStringLiteral("  "));
    window->SetDatabase(sales);
    EXPECT_EQ(window->builds, 0) << "a new object has no name yet";
    EXPECT_EQ(window->tlExplorer->TopCount(), 0);

    // The first call completes the pair of name and database and starts the build; the second
    // passes the same name and must not add a refresh.
    window->SetObjectName(QStringLiteral("orders"));
    window->SetObjectName(QStringLiteral("orders"));
    EXPECT_EQ(window->builds, 1);
    EXPECT_EQ(window->refreshes, 1) << "the same name again changes nothing";
    ASSERT_EQ(window->tlExplorer->TopCount(), 1);
    EXPECT_EQ(window->tlExplorer->Top(0)->Caption(), QStringLiteral("orders"));
    ASSERT_NE(window->GetExplorerFolder(0), nullptr);
    EXPECT_EQ(window->GetExplorerFolder(0)->childCount(), 3);
    // An index past the last folder gives null, which RefreshExplorerTree relies on.
    EXPECT_EQ(window->GetExplorerFolder(1), nullptr);

    window->SetObjectName(QStringLiteral("invoices"));
    EXPECT_EQ(window->builds, 1) << "built once; a new name refreshes";
    EXPECT_EQ(window->refreshes, 2);
    EXPECT_EQ(window->tlExplorer->Top(0)->Caption(), QStringLiteral("invoices"));
    window->close();
}

TEST_F(ChildWithExplorerTest, TheMainCommandShowsAndHidesThePaneOfTheActiveWindow)
{
    TestExplorerWindow *window = OpenShown(QStringLiteral("orders"));
    TBar *bar = window->GetExplorerBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->DockControl(), window->dcLeft);
    EXPECT_TRUE(bar->Visible()) << "the ShowObjExplorer setting";
    EXPECT_EQ(frame.objExplorer->text(), QStringLiteral("Object Explorer - \"orders\""));
    EXPECT_TRUE(frame.objExplorer->isChecked());

    frame.objExplorer->trigger();
    EXPECT_FALSE(bar->Visible());
    EXPECT_FALSE(frame.objExplorer->isChecked());
    // Hiding takes the tree out of its container, so the container has no control until the pane
    // is shown again.
    EXPECT_EQ(window->bccExplorer->Control(), nullptr);
    EXPECT_FALSE(window->tlExplorer->isVisible());

    frame.objExplorer->trigger();
    EXPECT_TRUE(bar->Visible());
    EXPECT_TRUE(frame.objExplorer->isChecked());
    EXPECT_EQ(window->bccExplorer->Control(), window->tlExplorer);
    // The tree must return to the child window's own hierarchy and not stay behind under some
    // other top-level window.
    EXPECT_EQ(window->tlExplorer->window(), window->window());
    EXPECT_TRUE(window->tlExplorer->isVisible()) << "the tree is back in its pane";
    EXPECT_EQ(window->tlExplorer->Top(0)->Caption(), QStringLiteral("orders"));

    // Never on the top or bottom side.
    EXPECT_FALSE(window->bm->CanDock(bar, window->dcTop));
    EXPECT_FALSE(window->bm->CanDock(bar, window->dcBottom));
    EXPECT_TRUE(window->bm->CanDock(bar, window->dcRight));

    scope.settings.SetShowObjExplorer(false);
    TestExplorerWindow *other = OpenShown(QStringLiteral("invoices"));
    EXPECT_FALSE(other->GetExplorerBar()->Visible());
    // The first window left the command checked, so the change to unchecked comes from activating
    // a window whose pane is hidden.
    EXPECT_FALSE(frame.objExplorer->isChecked()) << "the active window's pane";
}

TEST_F(ChildWithExplorerTest, SplittersFollowTheDockAndResizeByTheRules)
{
    TestExplorerWindow *window = OpenShown(QStringLiteral("orders"));
    TBar *bar = window->GetExplorerBar();
    window->PlaceSplitters();
    EXPECT_TRUE(window->spLeft->Visible());
    EXPECT_FALSE(window->spRight->Visible());
    // The left splitter stands on the inner edge of its dock, at the dock's left plus its width.
    EXPECT_EQ(window->spLeft->Left(), window->dcLeft->Left() + window->dcLeft->Width());

    // A drag of the left splitter sizes the pane: the new extent less 4 while it is alone there.
    QDockWidget *dock = bar->DockWidget();
    // The drop point is 220 from the dock's left edge, so the pane should come out 220 - 4 = 216
    // wide, give or take the tolerance below.
    ASSERT_TRUE(window->spLeft->DragTo(window->dcLeft->Left() + 220));
    // Runs the event loop so that the layout settles before the width is read.
    QTest::qWait(20);
    EXPECT_NEAR(dock->widget()->width(), 216, 2);

    bar->SetDockControl(window->dcRight);
    QTest::qWait(20);
    window->PlaceSplitters();
    EXPECT_FALSE(window->spLeft->Visible());
    EXPECT_TRUE(window->spRight->Visible());
    // On the right side the inner edge is the dock's left one, and the splitter stands 3 before
    // it.
    EXPECT_EQ(window->spRight->Left(), window->dcRight->Left() - 3);
    int size = 150;
    bool accept = false;
    window->spLeftCanResize(size, accept);
    EXPECT_FALSE(accept) << "nothing of the pane is docked left";
    // accept is still false from the refusal above, so a true value can come from this call alone.
    window->spRightCanResize(size, accept);
    EXPECT_TRUE(accept);

    bar->SetDockControl(nullptr);
    QTest::qWait(20);
    EXPECT_FALSE(window->spLeft->Visible()) << "floating";
    EXPECT_FALSE(window->spRight->Visible());

    bar->SetDockControl(window->dcLeft);
    bar->SetVisible(false);
    // No PlaceSplitters call comes before this check: hiding the pane must take the splitter away
    // by itself.
    EXPECT_FALSE(window->spLeft->Visible());
    // accept enters as true from the right splitter's answer, so the handler has to clear it.
    window->spLeftCanResize(size, accept);
    EXPECT_FALSE(accept) << "a hidden pane refuses";
}

TEST_F(ChildWithExplorerTest, FoldersShowTheirCountAndFieldsTheirTypeInBrackets)
{
    TestExplorerWindow *window = OpenShown(QStringLiteral("orders"));
    TExplorerNode *fields = window->GetExplorerFolder(0);
    ASSERT_NE(fields, nullptr);
    const struct {
        TExplorerNode *Node;
        bool Bold;
        QString Suffix;
    } cases[] = {
        {window->tlExplorer->Top(0), true, QString()},
        {fields, true, QStringLiteral("(3)")},
        {fields->Child(0), false, QStringLiteral("[INT]")},
        {fields->Child(1), false, QStringLiteral("[VARCHAR(20)]")},
        {fields->Child(2), false, QString()},
    };
    for (const auto &c : cases) {
        // Fresh values for each node, so a result left over from the previous case cannot pass for
        // this one.
        bool bold = false;
        QString suffix;
        window->tlExplorer->OnNodeStyle(c.Node, bold, suffix);
        EXPECT_EQ(bold, c.Bold) << c.Node->Caption().toStdString();
        EXPECT_EQ(suffix, c.Suffix) << c.Node->Caption().toStdString();
    }

    // The notes are drawn: blue on a plain row, yellow on the selected one.
    SetBarDockExtent(window->GetExplorerBar(), 300);
    QTest::qWait(20);
    // Text is smoothed: a pixel of strong colour of that hue shows the note.
    const auto colourIn = [&](TExplorerNode *Node, QColor Colour) {
        const QImage grab = window->tlExplorer->viewport()->grab().toImage();
        // Clipped to the picture so that pixelColor stays in range; a row scrolled out of view
        // leaves nothing to search.
        const QRect row = window->tlExplorer->visualItemRect(Node).intersected(grab.rect());
        // Right of the icon and the caption: where the note stands.
        const int from = row.left() + window->tlExplorer->iconSize().width()
                         + window->tlExplorer->fontMetrics().horizontalAdvance(Node->Caption()) + 4;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = from; x <= row.right(); ++x) {
                const QColor c = grab.pixelColor(x, y);
                const auto near = [](int A, int B) { return qAbs(A - B) < 60; };
                // Each channel may be off by less than 60: for blue (0, 0, 255) a smoothed pixel
                // of (50, 50, 200) still counts, while black or white text does not.
                if (near(c.red(), Colour.red()) && near(c.green(), Colour.green()) && near(c.blue(), Colour.blue()))
                    return true;
            }
        return false;
    };
    window->tlExplorer->setFocus();
    // Selects the second field, so its row gives the yellow case while the first field stays a
    // plain row.
    window->tlExplorer->FocusNode(fields->Child(1));
    EXPECT_TRUE(colourIn(fields->Child(0), QColor(Qt::blue)));
    EXPECT_TRUE(colourIn(fields->Child(1), QColor(Qt::yellow)));
    EXPECT_FALSE(colourIn(fields->Child(0), QColor(Qt::yellow)));
}

} // namespace
