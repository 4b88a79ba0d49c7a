// The explorer's SQL Assistant shows a selected function's CREATE text in the DDL frame in place of
// its list, and frees the frame on any other node.
#include "shell/InspF.h"

#include "sql/DDLFm.h"
#include "sql/EditFm.h"
#include "sql/MySQLMemo.h"
#include "tests/shell/ExplorerFixtures.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

struct ExplorerFunctionDDLTest : explorerfixtures::ExplorerFixture {
    void SetUp() override
    {
        db.exec(QStringLiteral("CREATE TABLE t (id INT)"));
        // A row of mysql.func stands for a loaded function: listing it needs no library.
        standIn.emplace(db, Function(), 2, QStringLiteral("libtw_none.so"), QStringLiteral("function"));
        ExplorerFixture::SetUp();
        scope.settings.SetShowHosts(false);
        scope.settings.SetShowTableSubobjs(false);
        InstallDDLFrameOpeners();
    }
    void TearDown() override
    {
        standIn.reset();
        ExplorerFixture::TearDown();
    }
    QString Function() const { return db.name() + QStringLiteral("_fn"); }
    std::optional<tidewell::test::StandInFunction> standIn;
    TExplorerNode *Child(TExplorerNode *Group, const QString &Name) const
    {
        for (int i = 0; Group && i < Group->childCount(); ++i)
            if (Group->Child(i)->Caption() == Name)
                return Group->Child(i);
        return nullptr;
    }
};

TEST_F(ExplorerFunctionDDLTest, AFunctionReplacesTheListByItsCreateText)
{
    explorer = std::make_unique<TfmDBExplorer>();
    explorer->resize(400, 600);
    explorer->show();
    TfmDBExplorer *e = explorer.get();
    ASSERT_TRUE(e->ConnectDatabase(sales));
    e->SetCurrentTree(e->tlObjects);
    TExplorerNode *function = Child(e->FindGroupNode(sales, otUDF), Function());
    ASSERT_NE(function, nullptr);

    e->tlObjects->FocusNode(function);
    e->ChangeTimerTimer();
    auto *frame = qobject_cast<TDDLFrame *>(e->DDLFrame);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), e->paAssistant);
    EXPECT_TRUE(e->tlAssistant->isHidden());
    EXPECT_EQ(frame->frmEdit->smmEdit->text().trimmed(),
              QStringLiteral("CREATE FUNCTION `%1` RETURNS INTEGER SONAME 'libtw_none.so';").arg(Function()));
    EXPECT_EQ(e->paObjects->text(), QStringLiteral("UDFs\\") + Function());

    // The same function again keeps the one frame.
    e->ChangeTimerTimer();
    EXPECT_EQ(e->DDLFrame, frame);

    QPointer<TDDLFrame> held = frame;
    e->tlObjects->FocusNode(Child(e->FindGroupNode(sales, otTable), QStringLiteral("t")));
    e->ChangeTimerTimer();
    EXPECT_EQ(e->DDLFrame, nullptr);
    EXPECT_TRUE(held.isNull()) << "freed";
    EXPECT_FALSE(e->tlAssistant->isHidden());
    EXPECT_EQ(e->tlAssistant->topLevelItemCount(), 1);
}

} // namespace
