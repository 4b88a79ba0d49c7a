#pragma once

#include "shell/InspF.h"
#include "shell/ShellOpeners.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/DBWindowFixtures.h"

#include <gtest/gtest.h>

namespace explorerfixtures {

// The global data module with the registration "Sales" of a fresh test database, a main window
// stand-in, the window manager and the explorer a test makes; the openers come back after.
struct ExplorerFixture : ::testing::Test {
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        module = std::make_unique<TdmGlobal>();
        sales = Register(QStringLiteral("Sales"));
        frame.showMDI(QRect(0, 0, 900, 650));
    }
    void TearDown() override
    {
        ShellOpeners() = saved;
        manager.CloseAll();
        dbwindowfixtures::FlushDeletes();
        explorer.reset();
        module.reset();
        shellfixtures::ClearProductKey();
    }
    TMyDatabase *Register(const QString &Alias)
    {
        TMyDatabase *database = module->Repository->AddDatabase();
        database->SetAlias(Alias);
        ConfigureRegistration(database, db.name());
        return database;
    }
    static QStringList Captions(const TExplorerTree *Tree, const TExplorerNode *Parent = nullptr)
    {
        QStringList out;
        const int n = Parent ? Parent->childCount() : Tree->TopCount();
        for (int i = 0; i < n; ++i)
            out << (Parent ? Parent->Child(i) : Tree->Top(i))->Caption();
        return out;
    }
    // The explorer shown on the screen with Sales connected, the Databases tree current.
    TfmDBExplorer *MakeConnected()
    {
        explorer = std::make_unique<TfmDBExplorer>();
        explorer->resize(400, 600);
        explorer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(explorer.get()));
        EXPECT_TRUE(explorer->ConnectDatabase(sales));
        explorer->SetCurrentTree(explorer->tlObjects);
        return explorer.get();
    }
    // The table node Name of Sales's Tables group, nullptr when there is none.
    TExplorerNode *Table(TfmDBExplorer *e, const QString &Name)
    {
        TExplorerNode *group = e->FindGroupNode(sales, otTable);
        for (int i = 0; group && i < group->childCount(); ++i)
            if (group->Child(i)->Caption() == Name)
                return group->Child(i);
        return nullptr;
    }

    TShellOpeners saved = ShellOpeners();
    shellfixtures::SettingsScope scope;
    tidewell::test::TestDatabase db;
    TdmImages images;
    std::unique_ptr<TdmGlobal> module;
    TMyDatabase *sales = nullptr;
    dbwindowfixtures::MainFrameWithView frame;
    TqdWindowsManager manager;
    std::unique_ptr<TfmDBExplorer> explorer;
};

} // namespace explorerfixtures
