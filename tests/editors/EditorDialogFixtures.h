#pragma once

#include "kit/MyDualList.h"
#include "model/MySQLRepository.h"
#include "shell/CommonFuncs.h"
#include "tests/editors/MessageBoxes.h"
#include "tests/kit/DualListFixtures.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QAbstractButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

// A connected registered database "ed" on a fresh server database, the explorer's change notices
// collected.
class ConnectedDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        shellfixtures::ClearProductKey();
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("ed"));
        ConfigureRegistration(database, db.name());
        ASSERT_TRUE(database->Connect());
        SetRegisteredDatabases(repository.Databases());
        SetExplorerSyncHandler([this](const QString &Name, int Type, int Kind) {
            notices << QStringLiteral("%1/%2/%3").arg(Name).arg(Type).arg(Kind);
        });
    }
    void TearDown() override
    {
        SetExplorerSyncHandler({});
        SetRegisteredDatabases(nullptr);
        database->Disconnect();
    }

    // The index names of a table as the server lists them, with their columns: "name:col,col".
    QStringList ServerIndices(const QString &Table)
    {
        QStringList out;
        const QStringList rows = db.column(
            QStringLiteral("SELECT CONCAT(INDEX_NAME, ':', NON_UNIQUE, ':', GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX))"
                           " FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2'"
                           " GROUP BY INDEX_NAME, NON_UNIQUE ORDER BY INDEX_NAME")
                .arg(db.name(), Table));
        for (const QString &row : rows)
            out << row;
        return out;
    }

    shellfixtures::SettingsScope settingsScope;
    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
    QStringList notices;
};

// Moves a column across a dual list by selecting it and clicking the list's button.
inline void Include(TMyDualList *List, const QString &Name)
{
    QTreeWidget *left = List->LeftList();
    const QList<QTreeWidgetItem *> found = left->findItems(Name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << Name.toStdString();
    left->clearSelection();
    left->setCurrentItem(found.first());
    found.first()->setSelected(true);
    QTest::mouseClick(List->Button(btAddSelected), Qt::LeftButton);
}

inline void Exclude(TMyDualList *List, const QString &Name)
{
    QTreeWidget *right = List->RightList();
    const QList<QTreeWidgetItem *> found = right->findItems(Name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << Name.toStdString();
    right->clearSelection();
    right->setCurrentItem(found.first());
    found.first()->setSelected(true);
    QTest::mouseClick(List->Button(btRemoveSelected), Qt::LeftButton);
}

// Clicks a dialog's button and lets the modal result it sets take effect (the form ends its run, or
// shows why not, once the click has been handled); with a count, waits for that many message boxes.
inline void ClickAndSettle(QAbstractButton *Button, const MessageBoxes *Boxes = nullptr, int Count = 0)
{
    QTest::mouseClick(Button, Qt::LeftButton);
    if (Boxes)
        EXPECT_TRUE(modaldriver::WaitUntil([&] { return Boxes->texts.size() >= Count; })) << "message box " << Count;
    else
        QTest::qWait(20);
}
