// The window manager: walking, arranging and closing the open windows, finding an object's
// window and limiting the open editors.
#include "tests/shell/DBWindowFixtures.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <gtest/gtest.h>

using namespace dbwindowfixtures;
using namespace formfixtures;
using shellfixtures::SettingsScope;

namespace {

// A window that belongs to no database.
class PlainChild : public TfmChild
{
public:
    PlainChild() { setObjectName(QStringLiteral("fmPlain")); }
    TBarManager *GetBarManager() const override { return nullptr; }
};

struct WindowsManagerTest : ::testing::Test {
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        module = std::make_unique<TdmGlobal>();
        db1 = module->Repository->AddDatabase();
        db1->SetAlias(QStringLiteral("One"));
        db2 = module->Repository->AddDatabase();
        db2->SetAlias(QStringLiteral("Two"));
        const QRect work = WorkArea();
        frame.placeFloating(QRect(work.x(), work.y(), work.width(), 60), QRect(work.x(), work.y() + 62, 200, 300));
    }
    void TearDown() override
    {
        manager.CloseAll();
        FlushDeletes();
        module.reset();
        shellfixtures::ClearProductKey();
    }

    // A database window in the list at the next position, not shown unless Show.
    template <class T = TestDBWindow>
    T *Add(TMyDatabase *Database, const QString &Name, bool Show = false)
    {
        T *window = CreateForm<T>();
        window->SetDatabase(Database);
        window->SetObjectName(Name);
        if (Show)
            Shown(window);
        manager.AddWindow(window);
        return window;
    }
    PlainChild *AddPlain(bool Show = false)
    {
        auto *window = CreateForm<PlainChild>();
        if (Show)
            Shown(window);
        manager.AddWindow(window);
        return window;
    }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < manager.Count(); ++i)
            names << (manager.Items(i)->GetObjectName().isEmpty() ? QStringLiteral("plain") : manager.Items(i)->GetObjectName());
        return names;
    }

    SettingsScope scope;
    std::unique_ptr<TdmGlobal> module;
    TMyDatabase *db1 = nullptr;
    TMyDatabase *db2 = nullptr;
    MainFrame frame;
    TqdWindowsManager manager;
};

TEST_F(WindowsManagerTest, PreviousAndNextWalkTheListRoundTheEnds)
{
    manager.PreviousWindow();
    manager.NextWindow();
    EXPECT_EQ(manager.ActiveWindow(), nullptr) << "nothing with an empty list";

    TfmChild *w[] = {Add(db1, "a"), Add(db1, "b"), Add(db1, "c")};
    const struct {
        int active; // -1: none
        bool next;
        int expected;
    } cases[] = {
        {2, true, 0}, {0, true, 1}, {-1, true, 0}, {0, false, 2}, {2, false, 1}, {-1, false, 2},
    };
    for (const auto &c : cases) {
        manager.SetActiveWindow(c.active < 0 ? nullptr : w[c.active]);
        c.next ? manager.NextWindow() : manager.PreviousWindow();
        EXPECT_EQ(manager.ActiveWindow(), w[c.expected]) << c.active << (c.next ? " next" : " previous");
    }
}

TEST_F(WindowsManagerTest, NextObjectWindowSearchesOnThenWrapsToTheFirst)
{
    using Tool = TestToolWindow<0>;
    TfmChild *a = Add(db1, "a");
    TfmChild *tool = Add<Tool>(db1, "tool");
    TfmChild *b = Add(db1, "b");
    TfmChild *other = Add(db2, "other");
    TfmChild *c = Add(db1, "c");
    const TWindowClass tables = WindowClassOf<TestDBWindow>();
    const struct {
        TfmChild *active;
        TfmChild *expected;
        const char *what;
    } cases[] = {
        {a, tool, "the next window of the class (a tool is one too)"},
        {b, c, "passing a window of another database"},
        {c, a, "from the last: the matching window nearest the start"},
        {other, c, "from a window of another database"},
    };
    for (const auto &k : cases) {
        manager.SetActiveWindow(k.active);
        manager.ShowNextObjectWindow(db1, tables);
        EXPECT_EQ(manager.ActiveWindow(), k.expected) << k.what;
    }
    manager.SetActiveWindow(b);
    manager.ShowNextObjectWindow(db1, WindowClassOf<Tool>());
    EXPECT_EQ(manager.ActiveWindow(), tool) << "wrapping for the one tool";
    manager.ShowNextObjectWindow(db2, WindowClassOf<Tool>());
    EXPECT_EQ(manager.ActiveWindow(), tool) << "no match: nothing changes";
    manager.SetActiveWindow(nullptr);
    manager.ShowNextObjectWindow(db1, tables);
    EXPECT_EQ(manager.ActiveWindow(), nullptr) << "nothing without an active window";
}

TEST_F(WindowsManagerTest, ArrangementsPlaceWindowsBelowTheMainWindow)
{
    const QRect work = WorkArea();
    PlainChild *w[] = {AddPlain(true), AddPlain(true), AddPlain(true)};
    for (PlainChild *window : w)
        window->SetBounds(300, 300, 200, 150);
    const QRect strip = FrameRect(frame.main.get());
    const int top = strip.y() + strip.height() + 2;

    manager.Cascade();
    const int step = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    ASSERT_GT(step, 0);
    // One size for all: the last window ends at the work area's right and bottom edges.
    const QSize cascaded(work.width() - 2 * step, work.y() + work.height() - top - 2 * step);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(manager.Items(k)->Bounds(), QRect(QPoint(work.x() + k * step, top + k * step), cascaded)) << k;

    manager.TileHorizontal();
    const int h = (work.height() - strip.height() - 2) / 3 - 2;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(manager.Items(k)->Bounds(), QRect(work.x(), top + k * (h + 2), work.width(), h)) << k;

    manager.TileVertical();
    const int width = work.width() / 3 - 2;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(manager.Items(k)->Bounds(), QRect(work.x() + k * (width + 2), top, width, work.y() + work.height() - top))
            << k;

    manager.MinimizeAll();
    for (PlainChild *window : w)
        EXPECT_EQ(window->WindowState(), wsMinimized);
}

// Cascades on the screens users have, below a main window strip, of few and of many windows,
// with windows that need more room than half the area: every frame on the area, one size, each a
// step from the one before or back at the top left.
TEST(CascadeBoundsTest, OneSizeOnTheAreaAStepApart)
{
    struct {
        const char *what;
        QRect area;
        int count;
        QSize least;
    } const cases[] = {
        {"1280x800, one window", QRect(0, 62, 1280, 738), 1, {}},
        {"1280x800, after a tiling of three", QRect(0, 62, 1280, 738), 3, {}},
        {"1600x1000, six", QRect(0, 70, 1600, 930), 6, {}},
        {"1600x1000, forty", QRect(0, 70, 1600, 930), 40, {}},
        {"1280x800, twelve that need 900x500", QRect(0, 62, 1280, 738), 12, QSize(900, 500)},
        {"MDI client 1000x600, five", QRect(0, 0, 1000, 600), 5, {}},
        {"a window larger than the area", QRect(10, 20, 400, 300), 3, QSize(800, 800)},
    };
    const int step = 24;
    for (const auto &c : cases) {
        const QList<QRect> bounds = CascadeBounds(c.area, c.count, step, c.least);
        ASSERT_EQ(bounds.size(), c.count) << c.what;
        const QSize size = bounds.first().size();
        EXPECT_GE(size.width(), std::min(c.area.width(), std::max(c.area.width() / 2, c.least.width()))) << c.what;
        EXPECT_GE(size.height(), std::min(c.area.height(), std::max(c.area.height() / 2, c.least.height()))) << c.what;
        bool reachesCorner = false;
        for (int k = 0; k < c.count; ++k) {
            const QRect r = bounds[k];
            EXPECT_EQ(r.size(), size) << c.what << ": window " << k;
            EXPECT_TRUE(c.area.contains(r)) << c.what << ": window " << k << " off the area";
            if (k == 0) {
                EXPECT_EQ(r.topLeft(), c.area.topLeft()) << c.what;
            } else if (r.topLeft() != c.area.topLeft()) {
                EXPECT_EQ(r.topLeft(), bounds[k - 1].topLeft() + QPoint(step, step)) << c.what << ": window " << k;
            }
            reachesCorner = reachesCorner || r.bottomRight() == c.area.bottomRight();
        }
        if (c.count > 1 && c.least.isEmpty()) {
            EXPECT_TRUE(reachesCorner) << c.what << ": the cascade uses the area";
        }
    }
    EXPECT_TRUE(CascadeBounds(QRect(0, 0, 800, 600), 0, step).isEmpty());
}

// Tilings on the screens users have (below a main window strip, or in a main window's client area)
// of one, four and eight windows of their own least sizes, some too large for an equal share:
// each frame at least its window's least size, inside the area and clear of the others, columns
// (vertical) or rows (horizontal) first; where no grid holds them all, the windows left over are
// cascaded inside the area.
TEST(TileBoundsTest, EveryWindowInsideTheAreaAndClearOfTheOthers)
{
    const QSize editor(420, 260), monitor(220, 160), table(460, 300), builder(560, 300);
    const int step = 24;
    struct {
        const char *what;
        QRect area;
        QList<QSize> least;
        bool columns;
        int tiled; // how many the grid holds
        int lines; // rows of the columns (Tile Vertical) or columns of the rows (Tile Horizontal); -1:
                   // the other grid
    } const cases[] = {
        {"1280x800 floating, one, columns", QRect(0, 62, 1280, 738), {builder}, true, 1, 1},
        {"1280x800 floating, one, rows", QRect(0, 62, 1280, 738), {builder}, false, 1, 1},
        {"1600x1000 floating, four small, columns", QRect(0, 70, 1600, 930), {monitor, monitor, monitor, monitor}, true,
         4, 1},
        {"MDI 1030x620, four, columns", QRect(0, 0, 1030, 620), {editor, monitor, editor, table}, true, 4, 2},
        {"MDI 1030x620, four, rows", QRect(0, 0, 1030, 620), {editor, monitor, editor, table}, false, 4, 2},
        {"1600x1000 floating, eight, columns", QRect(0, 70, 1600, 930),
         {builder, editor, monitor, table, editor, monitor, editor, builder}, true, 8, 3},
        {"1600x1000 floating, eight, rows", QRect(0, 70, 1600, 930),
         {builder, editor, monitor, table, editor, monitor, editor, builder}, false, 8, 3},
        // In the list's order no rows hold these; the tallest first, two rows do.
        {"MDI 985x705, four packed", QRect(0, 0, 985, 705),
         {QSize(461, 281), QSize(568, 329), QSize(120, 129), QSize(486, 158)}, true, 4, 2},
        {"MDI 985x705, four packed, rows", QRect(0, 0, 985, 705),
         {QSize(281, 461), QSize(329, 568), QSize(129, 120), QSize(158, 486)}, false, 4, 3},
        // No column holds these one below another: they take rows of columns instead.
        {"MDI 983x747, four rows that do not fit", QRect(0, 0, 983, 747),
         {QSize(461, 281), QSize(568, 329), QSize(120, 129), QSize(486, 158)}, false, 4, -1},
        {"MDI 1030x620, eight large: a grid of four", QRect(0, 0, 1030, 620),
         {builder, editor, table, editor, builder, table, editor, builder}, true, 4, 2},
        {"every window larger than the area: all cascaded", QRect(10, 20, 400, 300), {QSize(800, 800), table}, true,
         0, 0},
    };
    for (const auto &c : cases) {
        const QList<QRect> bounds = TileBounds(c.area, c.least, c.columns, kTileGap, step);
        ASSERT_EQ(bounds.size(), c.least.size()) << c.what;
        for (int k = 0; k < bounds.size(); ++k) {
            const std::string window = std::string(c.what) + ": window " + std::to_string(k);
            if (c.least[k].width() <= c.area.width() && c.least[k].height() <= c.area.height()) {
                EXPECT_TRUE(c.area.contains(bounds[k])) << window << " off the area";
                EXPECT_GE(bounds[k].width(), c.least[k].width()) << window;
                EXPECT_GE(bounds[k].height(), c.least[k].height()) << window;
            }
            if (k < c.tiled)
                for (int j = 0; j < k; ++j)
                    EXPECT_FALSE(bounds[j].intersects(bounds[k])) << window << " over window " << j;
        }
        // The grid's lines: the distinct tops of the columns, or the distinct lefts of the rows.
        QSet<int> lines;
        for (int k = 0; k < c.tiled; ++k)
            lines << (c.columns ? bounds[k].top() : bounds[k].left());
        if (c.lines >= 0) {
            EXPECT_EQ(int(lines.size()), c.lines) << c.what;
        }
        // The windows the grid does not hold are cascaded: one size, each a step from the one
        // before or back at the top left.
        for (int k = c.tiled + 1; k < bounds.size(); ++k) {
            EXPECT_EQ(bounds[k].size(), bounds[c.tiled].size()) << c.what << ": window " << k;
            if (bounds[k].topLeft() != c.area.topLeft()) {
                EXPECT_EQ(bounds[k].topLeft(), bounds[k - 1].topLeft() + QPoint(step, step))
                    << c.what << ": window " << k;
            }
        }
    }
    EXPECT_TRUE(TileBounds(QRect(0, 0, 800, 600), {}, true, kTileGap, step).isEmpty());
}

// In a small main window some windows need more room than the whole area: those are cascaded, and
// the others are tiled all the same instead of being cascaded with them. Both tilings; the
// cascaded ones come to the front last.
TEST(TileBoundsTest, AWindowLargerThanTheAreaIsCascadedAndTheOthersTiled)
{
    const QSize monitor(220, 160), large(800, 800);
    const int step = 24;
    const struct {
        const char *what;
        QRect area;
        QList<QSize> least;
        QList<int> tiled;
    } cases[] = {
        {"the first too large", QRect(10, 20, 400, 300), {large, monitor}, {1}},
        {"the first too large, two to tile", QRect(0, 0, 500, 360), {large, monitor, monitor}, {1, 2}},
        {"one in the middle too large", QRect(0, 0, 500, 360), {monitor, large, monitor}, {0, 2}},
        {"too wide only", QRect(0, 0, 500, 360), {QSize(520, 100), monitor, monitor}, {1, 2}},
    };
    for (const auto &c : cases)
        for (const bool columns : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (columns ? ", columns" : ", rows"));
            QList<int> raised;
            const QList<QRect> bounds = TileBounds(c.area, c.least, columns, kTileGap, step, &raised);
            ASSERT_EQ(bounds.size(), c.least.size());
            for (const int k : c.tiled) {
                EXPECT_TRUE(c.area.contains(bounds[k])) << "window " << k;
                EXPECT_GE(bounds[k].width(), c.least[k].width()) << "window " << k;
                EXPECT_GE(bounds[k].height(), c.least[k].height()) << "window " << k;
                for (const int j : c.tiled) {
                    if (j != k) {
                        EXPECT_FALSE(bounds[j].intersects(bounds[k])) << "window " << k << " over window " << j;
                    }
                }
            }
            QList<int> cascaded;
            for (int k = 0; k < c.least.size(); ++k)
                if (!c.tiled.contains(k)) {
                    cascaded << k;
                    EXPECT_EQ(bounds[k], CascadeBounds(c.area, 1, step, c.least[k]).first()) << "window " << k;
                }
            EXPECT_EQ(raised, c.tiled + cascaded);
        }
}

TEST_F(WindowsManagerTest, CloseLoopsCloseTheirWindowsAndKeepTheOthers)
{
    using Tool = TestToolWindow<0>;
    Add(db1, "t1", true);
    Add<Tool>(db1, "tool1", true);
    Add(db2, "t2", true);
    AddPlain(true);
    Add<Tool>(db2, "tool2", true);
    ASSERT_EQ(Names(), QStringList({"t1", "tool1", "t2", "plain", "tool2"}));

    manager.CloseWindowsOfClass(db1, WindowClassOf<Tool>());
    FlushDeletes();
    EXPECT_EQ(Names(), QStringList({"t1", "t2", "plain", "tool2"})) << "of one database";

    Add<Tool>(db1, "tool1", true);
    manager.CloseWindowsOfClass(nullptr, WindowClassOf<Tool>());
    FlushDeletes();
    EXPECT_EQ(Names(), QStringList({"t1", "t2", "plain"})) << "of every database";

    manager.CloseNonDatabaseWindows();
    FlushDeletes();
    EXPECT_EQ(Names(), QStringList({"t1", "t2"})) << "database windows stay";
    EXPECT_EQ(FindFormByClass<PlainChild>(), nullptr) << "closed and freed";

    manager.CloseDatabaseWindows(nullptr, true);
    manager.CloseDatabaseWindows(db2, false);
    FlushDeletes();
    EXPECT_EQ(Names(), QStringList({"t1"}));

    AddPlain(true);
    manager.CloseAll();
    FlushDeletes();
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(FindFormByClass<TfmChild>(), nullptr);
}

TEST_F(WindowsManagerTest, FindObjectWindowMatchesKindNameAndDatabaseExactly)
{
    Add(db1, "orders", true);
    TestDBWindow *target = Add(db2, "orders", true);
    Add<TestToolWindow<0>>(db2, "orders", true);
    target->SetWindowState(wsMinimized);

    EXPECT_EQ(FindObjectWindow(QStringLiteral("orders"), otTable, db2), target);
    EXPECT_EQ(target->WindowState(), wsNormal) << "a minimised window found is restored";
    EXPECT_EQ(FindObjectWindow(QStringLiteral("Orders"), otTable, db2), nullptr) << "letter case counts";
    EXPECT_EQ(FindObjectWindow(QStringLiteral("orders"), otUDF, db2), nullptr);
    EXPECT_EQ(FindObjectWindow(QStringLiteral("orders"), otTable, nullptr), nullptr);
}

TEST_F(WindowsManagerTest, LimitOpenEditorsClosesTheOldestAndAsksARefusingOneAgain)
{
    TestDBWindow *oldest = Add(db1, "a", true);
    Add(db1, "b", true);
    Add(db1, "c", true);
    Add(db1, "d", true);
    scope.settings.SetEditorsCount(2);

    scope.settings.SetEditorsRestricted(false);
    LimitOpenEditors();
    EXPECT_EQ(manager.Count(), 4) << "no limit while the option is off";

    scope.settings.SetEditorsRestricted(true);
    oldest->refusals = 1;
    LimitOpenEditors();
    FlushDeletes();
    EXPECT_EQ(Names(), QStringList({"b", "c", "d"})) << "two over the limit: asked twice, refused once";
    EXPECT_EQ(FindObjectWindow(QStringLiteral("a"), otTable, db1), nullptr);

    auto *stubborn = static_cast<TestDBWindow *>(manager.Items(0));
    stubborn->refusals = 5;
    LimitOpenEditors();
    EXPECT_EQ(stubborn->closeQueries, 1) << "one window over the limit: one request";
    EXPECT_EQ(Names(), QStringList({"b", "c", "d"}));
    stubborn->refusals = 0;
}

TEST_F(WindowsManagerTest, SetDefaultsGivesEveryWindowItsDefaultBounds)
{
    PlainChild *a = AddPlain(true);
    PlainChild *b = AddPlain(true);
    a->SetDefaultBounds();
    const QRect expected = a->Bounds();
    ASSERT_NE(expected, QRect(5, 5, 220, 120));
    a->SetBounds(5, 5, 220, 120);
    b->SetBounds(15, 15, 220, 120);
    manager.SetDefaults();
    EXPECT_EQ(a->Bounds(), expected);
    EXPECT_EQ(b->Bounds(), expected);
}

// A window with a control that takes the focus when the window comes up.
class FocusedWindow : public TestDBWindow
{
public:
    FocusedWindow()
    {
        edit = new QLineEdit(this);
        edit->setFocus();
    }
    QLineEdit *edit;
};

TEST_F(WindowsManagerTest, AWindowThatClosesWhileItsActivationIsPendingIsNeitherListedNorActivated)
{
    // The activation the window system reports for a window that closed after it was asked for:
    // the window waits to be freed, and it is no window to activate any more.
    auto *closed = Add<FocusedWindow>(db1, "closed", true);
    TestDBWindow *other = Add(db2, "other", true);
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other));
    ASSERT_EQ(module->CurrentDatabase(), db2);
    const QPointer<FocusedWindow> gone(closed);
    manager.SetActiveWindow(closed);
    closed->close();
    QApplication::setActiveWindow(closed);
    ASSERT_TRUE(gone) << "not freed yet";
    EXPECT_EQ(Names(), QStringList({"other"}));
    EXPECT_NE(manager.ActiveWindow(), closed);
    EXPECT_EQ(module->CurrentDatabase(), db2) << "the closed window's database does not become the current one";
    manager.SetActiveWindow(closed);
    EXPECT_NE(manager.ActiveWindow(), closed);
    FlushDeletes();
    EXPECT_FALSE(gone);
    EXPECT_EQ(Names(), QStringList({"other"}));

    // A window that a handler closes while it comes up (the focus it takes ends another
    // control's edit, which closes it): it leaves the list, and its database stays unchosen.
    auto *closing = Add<FocusedWindow>(db1, "closing", true);
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other));
    const QPointer<FocusedWindow> closes(closing);
    QObject::connect(qApp, &QApplication::focusChanged, closing, [closing](QWidget *, QWidget *Now) {
        if (Now == closing->edit)
            closing->close();
    });
    closing->activateWindow();
    QTest::qWait(20);
    EXPECT_EQ(Names(), QStringList({"other"}));
    EXPECT_NE(manager.ActiveWindow(), closing);
    EXPECT_NE(module->CurrentDatabase(), db1);
    FlushDeletes();
    EXPECT_FALSE(closes);
}

} // namespace
