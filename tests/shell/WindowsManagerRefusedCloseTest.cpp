// The window manager's close loops meeting a window that refuses to close (its user went back to
// an edit): every window is asked before any closes, and a refusal keeps them all open.
#include "tests/shell/DBWindowFixtures.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace dbwindowfixtures;
using namespace formfixtures;
using shellfixtures::SettingsScope;

namespace {

struct WindowsManagerRefusedCloseTest : ::testing::Test {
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
        for (int i = 0; i < manager.Count(); ++i) {
            static_cast<TestDBWindow *>(manager.Items(i))->refusals = 0;
            static_cast<TestDBWindow *>(manager.Items(i))->keepOnClose = false;
        }
        manager.CloseAll();
        FlushDeletes();
        module.reset();
        shellfixtures::ClearProductKey();
    }
    TestDBWindow *Add(TMyDatabase *Database, const QString &Name, int Refusals)
    {
        auto *window = Shown(CreateForm<TestDBWindow>());
        window->SetDatabase(Database);
        window->SetObjectName(Name);
        window->refusals = Refusals;
        manager.AddWindow(window);
        return window;
    }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < manager.Count(); ++i)
            names << manager.Items(i)->GetObjectName();
        return names;
    }

    SettingsScope scope;
    std::unique_ptr<TdmGlobal> module;
    TMyDatabase *db1 = nullptr;
    TMyDatabase *db2 = nullptr;
    MainFrame frame;
    TqdWindowsManager manager;
};

} // namespace

TEST_F(WindowsManagerRefusedCloseTest, EveryWindowIsAskedFirstAndARefusalKeepsThemAll)
{
    // The loop -> whether it answered that everything closed, the windows it closes (c is of Two).
    struct Case {
        const char *name;
        std::function<bool(TqdWindowsManager &, TMyDatabase *)> close;
        QStringList closes;
    } cases[] = {
        {"Close All", [](TqdWindowsManager &m, TMyDatabase *) { return m.CloseAll(); }, {"a", "b", "c", "d"}},
        {"windows of a database", [](TqdWindowsManager &m, TMyDatabase *db) { return m.CloseDatabaseWindows(db, false); },
         {"a", "b", "d"}},
        {"windows of a class",
         [](TqdWindowsManager &m, TMyDatabase *) {
             return m.CloseWindowsOfClass(nullptr,
                                          [](const TfmChild *w) { return w->GetObjectName() != QLatin1String("c"); });
         },
         {"a", "b", "d"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // b refuses once, d twice.
        QPointer<TestDBWindow> a = Add(db1, QStringLiteral("a"), 0);
        QPointer<TestDBWindow> b = Add(db1, QStringLiteral("b"), 1);
        QPointer<TestDBWindow> cw = Add(db2, QStringLiteral("c"), 0);
        QPointer<TestDBWindow> d = Add(db1, QStringLiteral("d"), 2);
        const QStringList all{"a", "b", "c", "d"};
        const auto queries = [&] { return QList<int>{a->closeQueries, b->closeQueries, cw->closeQueries, d->closeQueries}; };

        // b refuses: nothing closes, and d, after it, is not asked.
        EXPECT_FALSE(c.close(manager, db1));
        FlushDeletes();
        EXPECT_EQ(Names(), all);
        EXPECT_EQ(queries(), (QList<int>{1, 1, 0, 0}));
        for (TestDBWindow *w : {a.data(), b.data(), cw.data(), d.data()})
            EXPECT_TRUE(w->Frame()->isVisible()) << w->GetObjectName().toStdString();

        // Again: a's yes was forgotten with the abandoned loop, so it is asked again; d refuses.
        EXPECT_FALSE(c.close(manager, db1));
        FlushDeletes();
        EXPECT_EQ(Names(), all);
        EXPECT_EQ(queries(), (QList<int>{2, 2, c.closes.contains("c") ? 1 : 0, 1}));

        // d refuses once more by its own close box, then every window agrees and closes.
        EXPECT_FALSE(d->close());
        EXPECT_TRUE(c.close(manager, db1));
        FlushDeletes();
        QStringList left = all;
        for (const QString &closed : c.closes)
            left.removeAll(closed);
        EXPECT_EQ(Names(), left);
        for (const QPointer<TestDBWindow> &w : {a, b, cw, d})
            EXPECT_EQ(w.isNull() || !w->Frame()->isVisible(), !left.contains(w ? w->GetObjectName() : QString()));
        manager.CloseAll();
        FlushDeletes();
        ASSERT_EQ(manager.Count(), 0) << Names().join(' ').toStdString();
    }
}

TEST_F(WindowsManagerRefusedCloseTest, AWindowThatStaysOpenWhenClosedKeepsItsPlace)
{
    // Asked and agreed, a window is not asked again by its close; one whose close still keeps it
    // (caNone) stays in its place and the others close behind it.
    QPointer<TestDBWindow> a = Add(db1, QStringLiteral("a"), 0);
    QPointer<TestDBWindow> b = Add(db1, QStringLiteral("b"), 0);
    QPointer<TestDBWindow> d = Add(db1, QStringLiteral("d"), 0);
    b->keepOnClose = true;
    EXPECT_FALSE(manager.CloseAll());
    FlushDeletes();
    EXPECT_EQ(Names(), QStringList{"b"});
    EXPECT_EQ(b->closeQueries, 1) << "asked once";
    EXPECT_TRUE(b->Frame()->isVisible());
    b->keepOnClose = false;
}
