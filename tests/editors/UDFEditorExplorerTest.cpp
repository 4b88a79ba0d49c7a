// The function editor and the explorer on one database: the functions the explorer lists are the
// server's, once each.
#include "editors/UDFViewF.h"
#include "model/MySQLUDFs.h"
#include "platform/bars/ActionList.h"
#include "tests/editors/MessageBoxes.h"
#include "tests/shell/ExplorerFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct UDFEditorFromExplorer : explorerfixtures::ExplorerFixture {
    // The tests make functions of the test library, whose names are fixed, on the whole server.
    const tidewell::test::ServerFunctionsLock functions{tidewell::test::ServerFunctionsLock::Mode::Exclusive};

    void TearDown() override
    {
        delete window.data();
        // Dropped, not only deleted from the table: the server keeps a loaded function until then.
        db.exec(QStringLiteral("DROP FUNCTION IF EXISTS twudf_one"));
        ExplorerFixture::TearDown();
    }
    QStringList Functions() { return Captions(explorer->tlObjects, explorer->FindGroupNode(sales, otUDF)); }

    QPointer<TfmUDFView> window;
};

TEST_F(UDFEditorFromExplorer, AFunctionMadeAgainUnderTheNameOfOneDroppedElsewhereIsListedOnce)
{
    db.exec(QStringLiteral("CREATE FUNCTION twudf_one RETURNS INTEGER SONAME 'twtestudf.so'"));
    InstallUDFEditor();
    MakeConnected();
    ASSERT_EQ(Functions(), QStringList({"twudf_one"}));

    // Another client drops it; the user makes it anew, with the same name and library.
    db.exec(QStringLiteral("DROP FUNCTION twudf_one"));
    window = OpenNewUDFEditor(sales);
    ASSERT_TRUE(window);
    window->edName->setText(QStringLiteral("twudf_one"));
    window->edLibName->setText(QStringLiteral("twtestudf.so"));
    window->cbReturns->setCurrentIndex(2);
    {
        MessageBoxes boxes(mrOk);
        ASSERT_TRUE(window->Compile()) << boxes.texts.join(' ').toStdString();
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM mysql.func WHERE name = 'twudf_one'"), "1");
    EXPECT_EQ(Functions(), QStringList({"twudf_one"}));
    EXPECT_EQ(sales->UDFs()->Count(), 1);

    // Refresh, on the function's node as the user stands there: read again, the same.
    ASSERT_TRUE(explorer->tlObjects->FocusedNode());
    EXPECT_EQ(explorer->tlObjects->FocusedNode()->Caption(), "twudf_one");
    explorer->aRefresh->trigger();
    EXPECT_EQ(Functions(), QStringList({"twudf_one"}));
    EXPECT_EQ(sales->UDFs()->Count(), 1);
    // The editor still stands for the function the model holds.
    EXPECT_TRUE(window->ObjectExists());
    window->cbReturns->setCurrentIndex(1);
    ASSERT_TRUE(window->Compile());
    EXPECT_EQ(db.scalar("SELECT CONCAT(dl, '/', ret) FROM mysql.func WHERE name = 'twudf_one'"), "twtestudf.so/1");
    EXPECT_EQ(Functions(), QStringList({"twudf_one"}));
}

} // namespace
