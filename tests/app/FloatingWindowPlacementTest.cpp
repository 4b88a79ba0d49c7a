// New floating windows of the whole program at the desktop's fonts: the first SQL Editor, two more
// by New SQL Editor and the SQL Monitor each come up on the screen, below the main window strip,
// each one a step right of and below the one opened before it.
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
#include "shell/WindowsManager.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ProgramFixtures.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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

} // namespace
