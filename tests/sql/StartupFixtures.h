#pragma once

#include "shell/AppStart.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "sql/EditFm.h"
#include "sql/SQLEditorF.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ProgramFixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// The running program on a test database: fresh settings saved for a start in the MDI style
// without splash, questions or file-type registration, the explorer and SQL Editor openers
// installed. Tests call CreateApplicationForms themselves; everything is freed after each test.
struct StartedProgramTest : ::testing::Test {
    void SetUp() override
    {
        shellfixtures::PrepareProgramStart(languages.path());
        InstallExplorerOpeners();
        InstallSQLEditor();
    }
    void TearDown() override
    {
        AppSettings().SetDisableTransactConfirm(true);
        AppSettings().SetTransactDefaultAction(tcRollback);
        shellfixtures::EndProgram();
        EditFrameHooks() = TEditFrameHooks();
    }

    // Registers the test database under Alias in the started program and connects it with a
    // double click on its explorer node, as the user does; nullptr when that fails.
    TMyDatabase *ConnectInExplorer(const QString &Alias)
    {
        TfmDBExplorer *explorer = TfmDBExplorer::Instance();
        if (!explorer || !dmGlobal)
            return nullptr;
        auto *database = static_cast<TMyDatabase *>(dmGlobal->Repository->AddDatabase());
        database->SetAlias(Alias);
        ConfigureRegistration(database, db.name());
        explorer->AddDatabaseToTree(database);
        TExplorerNode *node = explorer->FindDatabaseNode(explorer->tlObjects, database);
        if (!node)
            return nullptr;
        explorer->tlObjects->FocusNode(node);
        emit explorer->tlObjects->itemDoubleClicked(node, 0);
        return database->GetConnected() ? database : nullptr;
    }

    QTemporaryDir languages;
    tidewell::test::TestDatabase db;
};
