// The window manager's close loops meeting a window that refuses to close (its user went back to
// an edit): the window stays open in its place in the list, and the others close all the same.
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
        for (int i = 0; i < manager.Count(); ++i)
            static_cast<TestDBWindow *>(manager.Items(i))->refusals = 0;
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

TEST_F(WindowsManagerRefusedCloseTest, ARefusingWindowKeepsItsPlaceAndTheOthersClose)
{
    // The loop -> the windows left, in their order.
    struct Case {
        const char *name;
        std::function<void(TqdWindowsManager &, TMyDatabase *)> close;
        QStringList left;
    } cases[] = {
        {"Close All", [](TqdWindowsManager &m, TMyDatabase *) { m.CloseAll(); }, {"b", "d"}},
        {"windows of a database", [](TqdWindowsManager &m, TMyDatabase *db) { m.CloseDatabaseWindows(db, false); },
         {"b", "c", "d"}},
        {"windows of a class",
         [](TqdWindowsManager &m, TMyDatabase *) {
             m.CloseWindowsOfClass(nullptr, [](const TfmChild *w) { return w->GetObjectName() != QLatin1String("c"); });
         },
         {"b", "c", "d"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // a and c of One close; b and d of One and Two refuse (b once, d every time); c is of Two.
        QPointer<TestDBWindow> a = Add(db1, QStringLiteral("a"), 0);
        QPointer<TestDBWindow> b = Add(db1, QStringLiteral("b"), 1);
        QPointer<TestDBWindow> cw = Add(db2, QStringLiteral("c"), 0);
        QPointer<TestDBWindow> d = Add(db1, QStringLiteral("d"), 99);
        c.close(manager, db1);
        FlushDeletes();
        EXPECT_EQ(Names(), c.left);
        EXPECT_EQ(b->closeQueries, 1) << "asked once";
        EXPECT_EQ(d->closeQueries, 1);
        EXPECT_TRUE(b->Frame()->isVisible());
        EXPECT_TRUE(d->Frame()->isVisible());
        EXPECT_TRUE(a.isNull() || !a->Frame()->isVisible());
        // Asked again, b closes.
        b->close();
        FlushDeletes();
        EXPECT_FALSE(Names().contains(QStringLiteral("b")));
        for (TestDBWindow *w : {cw.data(), d.data()})
            if (w) {
                w->refusals = 0;
                w->close();
            }
        FlushDeletes();
        ASSERT_EQ(manager.Count(), 0) << Names().join(' ').toStdString();
    }
}
