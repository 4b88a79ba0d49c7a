// New floating windows of the whole program at the desktop's fonts: the first SQL Editor, two more
// by New SQL Editor and the SQL Monitor each come up on the screen, below the main window strip,
// each one a step right of and below the one opened before it.
// Windows > Tile, then Windows > Cascade, in both window styles on the screens users have: every
// window ends wholly on the screen below the main window strip (in the one-main-window style in
// the main window's client area), all of one size, each a caption's height from the one before.
// Windows > Tile Vertical and Horizontal of one to eight windows of different kinds: every window
// inside that area and clear of the others.
// A screen other than the one this program runs on is tried in a run of this program on it.
// Each style keeps its own main window placement; the floating explorer stands below the strip.
#include "TestSourceDir.h"
#include "app/ProgramParts.h"
#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "shell/AppStart.h"
#include "shell/ChildF.h"
#include "shell/FormHost.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ProgramFixtures.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

QString describe(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class FloatingWindowPlacementTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        shellfixtures::PrepareProgramStart(m_languages.path());
        InstallProgramParts();
        m_savedFont = shellfixtures::UseDesktopFont(GetParam());
        AppSettings().SetMDIStyle(false);
        ASSERT_TRUE(AppSettings().Save());
        m_database = shellfixtures::StartProgramConnectedTo(m_db.name());
        ASSERT_TRUE(m_database);
        dmGlobal->SetCurrentDatabase(m_database);
        settle();
    }

    void TearDown() override
    {
        shellfixtures::CloseProgramWindows();
        shellfixtures::EndProgram();
        QApplication::setFont(m_savedFont);
    }

    // Runs a main window command and answers the floating window it brought up.
    TfmChild *open(TAction *Action)
    {
        QList<QWidget *> before = QApplication::topLevelWidgets();
        Action->trigger();
        TfmChild *made = nullptr;
        QTest::qWaitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *child = qobject_cast<TfmChild *>(w); child && child->isVisible() && !before.contains(w))
                    made = child;
            return made != nullptr;
        }, 5000);
        if (made) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(made));
            settle();
        }
        return made;
    }

    QTemporaryDir m_languages;
    tidewell::test::TestDatabase m_db;
    TMyDatabase *m_database = nullptr;
    QFont m_savedFont;
};

TEST_P(FloatingWindowPlacementTest, NewWindowsCascadeOnTheScreenBelowTheMainStrip)
{
    const QRect work = WorkArea();
    const int stripBottom = FrameRect(fmMain).bottom();
    const int step = CascadeStep();
    ASSERT_GT(step, 0);
    struct {
        const char *what;
        TAction *action;
    } steps[] = {
        {"SQL Editor", fmMain->aSQLEditor},
        {"second SQL Editor", fmMain->aNewSQLEditor},
        {"third SQL Editor", fmMain->aNewSQLEditor},
        {"SQL Monitor", fmMain->aSQLMonitor},
    };
    QList<QPointer<TfmChild>> opened;
    for (const auto &s : steps) {
        TfmChild *window = open(s.action);
        ASSERT_TRUE(window) << s.what;
        ASSERT_FALSE(window->IsMDIChild());
        const QRect frame = FrameRect(window);
        const std::string where = s.what + (" at " + describe(frame) + " on " + describe(work)).toStdString();
        EXPECT_TRUE(work.contains(frame)) << where << ": on the screen";
        EXPECT_GT(frame.top(), stripBottom) << where << ": below the main window strip";
        EXPECT_GE(frame.size().width(), window->minimumSize().width()) << where;
        if (!opened.isEmpty()) {
            const QRect last = FrameRect(opened.last());
            EXPECT_EQ(frame.topLeft(), last.topLeft() + QPoint(step, step))
                << where << ": a step from the last one, " << describe(last).toStdString();
        }
        for (const QPointer<TfmChild> &other : opened)
            EXPECT_NE(FrameRect(other).topLeft(), frame.topLeft()) << where << ": over another window";
        opened << window;
    }
}

INSTANTIATE_TEST_SUITE_P(DesktopFonts, FloatingWindowPlacementTest, ::testing::Values(8, 10),
                         [](const ::testing::TestParamInfo<int> &Info) { return std::to_string(Info.param) + "pt"; });

// (MDI style, screen width, screen height)
using Arrangement = std::tuple<bool, int, int>;

class WindowArrangementTest : public ::testing::TestWithParam<Arrangement>
{
protected:
    bool mdi() const { return std::get<0>(GetParam()); }
    QSize screen() const { return QSize(std::get<1>(GetParam()), std::get<2>(GetParam())); }

    // Whether this program runs on the screen the case asks for.
    bool onItsScreen() const
    {
        return QGuiApplication::primaryScreen() && QGuiApplication::primaryScreen()->size() == screen();
    }

    // Runs this one case in this program on a screen of the case's size; its output on failure.
    void runOnItsScreen()
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Its own registry, passwords and folders: the child's settings are not this run's.
        for (const char *name : {"TIDEWELL_REGISTRY", "TIDEWELL_SECRETS_FILE", "TIDEWELL_TEST_SCRATCH", "XDG_DATA_HOME",
                                 "XDG_CONFIG_HOME"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=%1/tests/app/desktop-%2x%3.json")
                       .arg(QStringLiteral(TIDEWELL_SOURCE_DIR))
                       .arg(screen().width())
                       .arg(screen().height()));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(tidewell::test::TestProgram(),
                    {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(info->test_suite_name()), QLatin1String(info->name()))});
        ASSERT_TRUE(child.waitForFinished(120000)) << "the run on the other screen did not end";
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }

    void startProgram()
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        shellfixtures::PrepareProgramStart(m_languages.path());
        InstallProgramParts();
        AppSettings().SetMDIStyle(mdi());
        ASSERT_TRUE(AppSettings().Save());
        m_database = shellfixtures::StartProgramConnectedTo(m_db.name());
        ASSERT_TRUE(m_database);
        dmGlobal->SetCurrentDatabase(m_database);
        m_started = true;
        settle();
    }

    void TearDown() override
    {
        if (!m_started)
            return;
        shellfixtures::CloseProgramWindows();
        shellfixtures::EndProgram();
    }

    // Runs a main window command and answers the child window it brought up.
    TfmChild *open(TAction *Action)
    {
        return open([Action] { Action->trigger(); });
    }
    TfmChild *open(const std::function<void()> &Open)
    {
        const int before = WindowsManager->Count();
        Open();
        if (!QTest::qWaitFor([&] { return WindowsManager->Count() > before; }, 5000))
            return nullptr;
        TfmChild *made = WindowsManager->Items(WindowsManager->Count() - 1);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made->Frame()->window()));
        settle();
        return made;
    }

    QTemporaryDir m_languages;
    tidewell::test::TestDatabase m_db;
    TMyDatabase *m_database = nullptr;
    bool m_started = false;
};

TEST_P(WindowArrangementTest, CascadeAfterTileKeepsEveryWindowOnTheScreenInOneSize)
{
    if (!onItsScreen()) {
        runOnItsScreen();
        return;
    }
    startProgram();
    ASSERT_TRUE(m_started);

    // Windows of their own sizes: three SQL Editors and a small SQL Monitor beside them.
    QList<QPointer<TfmChild>> windows;
    for (TAction *command : {fmMain->aSQLEditor, fmMain->aNewSQLEditor, fmMain->aNewSQLEditor, fmMain->aSQLMonitor}) {
        TfmChild *window = open(command);
        ASSERT_TRUE(window) << command->objectName().toStdString();
        windows << window;
    }
    const QSize sizes[] = {{600, 700}, {500, 400}, {640, 480}, {260, 240}};
    for (int k = 0; k < windows.size(); ++k)
        windows[k]->SetBounds(QRect(windows[k]->Bounds().topLeft(), sizes[k]));
    settle();

    // Where the windows must stay: the screen below the strip, or the main window's client area.
    QRect area;
    if (mdi()) {
        ASSERT_TRUE(fmMain->MdiArea());
        area = fmMain->MdiArea()->viewport()->rect();
    } else {
        const QRect work = WorkArea();
        // Two pixels below the strip.
        area = QRect(QPoint(work.x(), FrameRect(fmMain).bottom() + 3), work.bottomRight());
    }
    ASSERT_EQ(WorkArea().size(), screen());
    const int step = CascadeStep();

    for (TAction *tiling : {fmMain->aTileHor, fmMain->aTileVert}) {
        const std::string tiled = tiling->objectName().toStdString() + " then aCascade";
        ASSERT_TRUE(tiling->isEnabled()) << tiled;
        tiling->trigger();
        settle();
        ASSERT_TRUE(fmMain->aCascade->isEnabled()) << tiled;
        fmMain->aCascade->trigger();
        settle();
        QTest::qWait(20);
        settle();

        QList<QRect> frames;
        for (const QPointer<TfmChild> &window : windows) {
            ASSERT_TRUE(window) << tiled;
            frames << FrameRect(window);
        }
        std::sort(frames.begin(), frames.end(), [](const QRect &A, const QRect &B) { return A.x() < B.x(); });
        for (int k = 0; k < frames.size(); ++k) {
            const std::string where = tiled + ": window at " + describe(frames[k]).toStdString() + " in " +
                                      describe(area).toStdString();
            EXPECT_TRUE(area.contains(frames[k])) << where;
            EXPECT_EQ(frames[k].size(), frames[0].size()) << where << ": one size";
            if (k > 0) {
                EXPECT_EQ(frames[k].topLeft(), frames[k - 1].topLeft() + QPoint(step, step)) << where;
            }
        }
        EXPECT_EQ(frames.first().topLeft(), area.topLeft()) << tiled;
        EXPECT_EQ(frames.last().bottomRight(), area.bottomRight()) << tiled << ": the cascade fills the area";
    }
}

// Windows > Tile Vertical and Tile Horizontal with one, four and eight windows of different kinds
// (the query builder among them): every window wholly in the area and no smaller than its contents
// need, none over another, and in the floating style none over the explorer window. Where the
// windows' least sizes are more than rows and columns can hold (eight at 1280x800: they need 88% of
// the room beside the explorer), the grid holds the first of them and the rest are cascaded over
// it, inside the area.
TEST_P(WindowArrangementTest, TilesKeepEveryWindowInsideAndClearOfTheOthers)
{
    if (!onItsScreen()) {
        runOnItsScreen();
        return;
    }
    m_db.exec(QStringLiteral("CREATE TABLE tiled_items (id INT PRIMARY KEY, name VARCHAR(40))"));
    startProgram();
    ASSERT_TRUE(m_started);
    ASSERT_TRUE(ShellOpeners().OpenTableEditor);

    const auto command = [](TAction *Action) { return [Action] { Action->trigger(); }; };
    const struct {
        const char *what;
        std::function<void()> open;
    } kinds[] = {
        {"Query Builder", command(fmMain->aQueryBuilder)},
        {"SQL Editor", command(fmMain->aSQLEditor)},
        {"SQL Monitor", command(fmMain->aSQLMonitor)},
        {"table window", [this] { ShellOpeners().OpenTableEditor(QStringLiteral("tiled_items"), m_database); }},
        {"SQL Script", command(fmMain->aSQLScript)},
        {"Visual Database Designer", command(fmMain->aVisualDD)},
        {"Server Properties", command(fmMain->aServerProperties)},
        {"HTML Report", command(fmMain->aHTMLReport)},
    };
    QRect area;
    QRect explorer;
    if (mdi()) {
        ASSERT_TRUE(fmMain->MdiArea());
        area = fmMain->MdiArea()->viewport()->rect();
    } else {
        // Below the strip and beside the explorer window, which stays in view.
        area = QRect(QPoint(WorkArea().x(), FrameRect(fmMain).bottom() + 3), WorkArea().bottomRight());
        ASSERT_TRUE(ExplorerHost() && ExplorerHost()->ExplorerWindow() && ExplorerHost()->ExplorerWindow()->isVisible());
        explorer = FrameRect(ExplorerHost()->ExplorerWindow());
        ASSERT_TRUE(area.intersects(explorer));
        area.setLeft(explorer.right() + 3);
    }
    const int step = CascadeStep();

    QList<QPointer<TfmChild>> windows;
    for (const int count : {1, 4, 8}) {
        while (windows.size() < count) {
            const auto &kind = kinds[windows.size()];
            TfmChild *window = open(kind.open);
            ASSERT_TRUE(window) << kind.what;
            windows << window;
        }
        const bool allTiled = !(screen().width() == 1280 && count == 8);
        for (TAction *tiling : {fmMain->aTileVert, fmMain->aTileHor}) {
            const std::string tiled = tiling->objectName().toStdString() + " of " + std::to_string(count);
            ASSERT_TRUE(tiling->isEnabled()) << tiled;
            tiling->trigger();
            settle();
            QList<QRect> frames;
            for (int k = 0; k < windows.size(); ++k) {
                ASSERT_TRUE(windows[k]) << tiled;
                frames << FrameRect(windows[k]);
                const std::string where = tiled + ": " + kinds[k].what + " at " + describe(frames[k]).toStdString() +
                                          " in " + describe(area).toStdString();
                EXPECT_TRUE(area.contains(frames[k])) << where;
                EXPECT_FALSE(frames[k].intersects(explorer)) << where << ": over the explorer at "
                                                             << describe(explorer).toStdString();
                const QSize least = windows[k]->minimumSizeHint();
                EXPECT_GE(windows[k]->width(), least.width()) << where << ": narrower than its contents";
                EXPECT_GE(windows[k]->height(), least.height()) << where << ": lower than its contents";
            }
            // The grid's windows first, clear of each other; then those cascaded over it (none
            // where all fit).
            const auto clearOfThoseBefore = [&](int K) {
                return std::none_of(frames.begin(), frames.begin() + K,
                                    [&](const QRect &F) { return F.intersects(frames[K]); });
            };
            int grid = 0;
            while (grid < frames.size() && clearOfThoseBefore(grid))
                ++grid;
            if (allTiled) {
                EXPECT_EQ(grid, int(frames.size())) << tiled << ": the " << kinds[grid].what << " at "
                                                    << describe(frames[grid]).toStdString() << " over another window";
            }
            EXPECT_GE(grid, std::min(count, 4)) << tiled;
            for (int k = grid + 1; k < frames.size(); ++k) {
                EXPECT_EQ(frames[k].size(), frames[grid].size()) << tiled << ": the cascade of " << kinds[k].what;
                EXPECT_EQ(frames[k].topLeft(), frames[k - 1].topLeft() + QPoint(step, step))
                    << tiled << ": the cascade of " << kinds[k].what;
            }
        }
    }
}

// Starts and ends the program in each style in turn on one registry, as a user who switches
// styles does: the main window of each style comes back as that style left it, the work area
// the first time; the floating explorer stands below the main window strip, also where it was
// stored over it.
class StyleSwitchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        shellfixtures::PrepareProgramStart(m_languages.path());
        InstallProgramParts();
    }
    void TearDown() override
    {
        end();
        shellfixtures::EndProgram();
    }

    void start(bool MDI)
    {
        AppSettings().SetMDIStyle(MDI);
        ASSERT_TRUE(AppSettings().Save());
        CreateApplicationForms();
        ASSERT_TRUE(fmMain && QTest::qWaitForWindowExposed(fmMain));
        ASSERT_TRUE(QTest::qWaitFor([] { return !fmMain->Timer->isActive(); }, 10000));
        settle();
    }
    // Ends the program by closing its main window, which stores its placement; the registry stays.
    void end()
    {
        if (fmMain) {
            fmMain->close();
            QTest::qWait(5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        FreeApplicationForms();
        QTest::qWait(5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir m_languages;
};

TEST_F(StyleSwitchTest, EachStyleKeepsItsOwnMainWindowAndTheExplorerStandsBelowTheStrip)
{
    const QRect work = WorkArea();

    // Floating first: the strip, and the explorer dragged up over it.
    start(false);
    const int stripHeight = fmMain->height();
    EXPECT_LT(stripHeight, work.height() / 3) << "the floating style's main window is a strip";
    QWidget *explorer = ExplorerHost() ? ExplorerHost()->ExplorerWindow() : nullptr;
    ASSERT_TRUE(explorer);
    EXPECT_GT(FrameRect(explorer).top(), FrameRect(fmMain).bottom()) << "below the strip at the first start";
    explorer->move(work.x() + 40, work.y() + 10);
    end();

    // The one-main-window style has no placement of its own yet: the work area.
    start(true);
    const QRect full = FrameRect(fmMain);
    EXPECT_TRUE(work.contains(full)) << describe(full).toStdString();
    EXPECT_GE(full.width(), work.width() - 4) << describe(full).toStdString() << ": the work area";
    EXPECT_GE(full.height(), work.height() - 4) << describe(full).toStdString() << ": not the floating strip";
    fmMain->setGeometry(work.x() + 30, work.y() + 20, 1000, 600);
    settle();
    end();

    // Floating again: its own strip; the explorer stored over the strip comes down below it.
    start(false);
    EXPECT_EQ(fmMain->height(), stripHeight);
    explorer = ExplorerHost() ? ExplorerHost()->ExplorerWindow() : nullptr;
    ASSERT_TRUE(explorer);
    EXPECT_GT(FrameRect(explorer).top(), FrameRect(fmMain).bottom())
        << "explorer at " << FrameRect(explorer).top() << ", strip ends at " << FrameRect(fmMain).bottom();
    EXPECT_TRUE(work.contains(FrameRect(explorer)));
    end();

    // And the one-main-window style as it was left.
    start(true);
    EXPECT_EQ(fmMain->geometry(), QRect(work.x() + 30, work.y() + 20, 1000, 600));
}

INSTANTIATE_TEST_SUITE_P(StylesAndScreens, WindowArrangementTest,
                         ::testing::Values(Arrangement{false, 1280, 800}, Arrangement{true, 1280, 800},
                                           Arrangement{false, 1600, 1000}, Arrangement{true, 1600, 1000}),
                         [](const ::testing::TestParamInfo<Arrangement> &Info) {
                             return std::string(std::get<0>(Info.param) ? "MDI_" : "Floating_") +
                                    std::to_string(std::get<1>(Info.param)) + "x" + std::to_string(std::get<2>(Info.param));
                         });

} // namespace
