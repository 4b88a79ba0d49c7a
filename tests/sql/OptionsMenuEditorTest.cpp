// The running program's Options menu reaching the SQL editors: a template added in Keyboard
// Templates expands in an open SQL Editor, and Editor Options changes that editor at once.
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "shell/AppStart.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/OkCancelFr.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"
#include "sql/EditFm.h"
#include "sql/EditorOptionsF.h"
#include "sql/KeyTemplateF.h"
#include "sql/MySQLMemo.h"
#include "sql/SQLEditorF.h"
#include "sql/TemplateExpansion.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/sql/StartupFixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QSpinBox>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using modaldriver::OnNextModal;

namespace {

// Starts from saved settings with templates switched on and the right margin hidden, so the test
// can see both take effect. The two columns of t are what the template later expands to.
struct OptionsMenuEditorTest : StartedProgramTest {
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        AppSettings().SetUseKeyboardTemplate(true);
        AppSettings().SetVisibleRightMargin(false);
        ASSERT_TRUE(AppSettings().Save());
        db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))"));
        InstallKeyTemplateHooks();
    }
};

TEST_F(OptionsMenuEditorTest, TemplatesAndEditorOptionsReachTheSQLEditor)
{
    CreateApplicationForms();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fmMain));
    QStringList items;
    for (QAction *item : fmMain->siOptions->ItemLinks().Items())
        items << item->objectName();
    EXPECT_EQ(items.mid(0, 5), (QStringList{"aEnvOpt", "aEditorOpt", "aVisualOptions", "aExtTools", "aKeyTempl"}));
    // Refreshes the enabled states at once, so the checks below don't depend on when the event
    // loop would do it.
    fmMain->aEditorOpt->ActionList()->UpdateActions();
    EXPECT_TRUE(fmMain->aEditorOpt->isEnabled());
    EXPECT_TRUE(fmMain->aKeyTempl->isEnabled());

    auto *database = static_cast<TMyDatabase *>(dmGlobal->Repository->AddDatabase());
    database->SetAlias(QStringLiteral("Sample"));
    ConfigureRegistration(database, db.name());
    ASSERT_TRUE(database->Connect());
    database->GetTables(true);
    ShellOpeners().OpenSQLEditor(database);
    // Without a windows manager the cast gets a null pointer and returns null, which the next
    // check turns into a plain failure.
    auto *editor = dynamic_cast<TfmSQLEditor *>(WindowsManager ? WindowsManager->ActiveWindow() : nullptr);
    ASSERT_TRUE(editor);
    TMySQLMemo *memo = editor->frmEdit->smmEdit;

    // The handler has to be registered before Execute, which doesn't return until the dialog is
    // closed.
    OnNextModal<TfmKeyTemplate>([](TfmKeyTemplate *d) {
        ASSERT_TRUE(d->AddTemplate(QStringLiteral("sc")));
        // With t on the clipboard, # stands for the table name and the ~{#, } part is repeated for
        // each column. That gives "id, name, " and then "FROM t", so the comma after the last
        // column stays.
        d->smmExpansion->setText(QStringLiteral("SELECT ~{#, }FROM #|\n"));
        d->frmClose->buOK->click();
    });
    ASSERT_TRUE(fmMain->aKeyTempl->Execute());

    // The clipboard must hold the table name before the space is typed, because the space sets off
    // the expansion.
    QApplication::clipboard()->setText(QStringLiteral("t"));
    memo->setFocus();
    memo->setText(QString());
    QTest::keyClicks(memo, QStringLiteral("sc"));
    QTest::keyClick(memo, Qt::Key_Space);
    EXPECT_EQ(memo->text(), QStringLiteral("SELECT id, name, FROM t"));

    // Hidden margin reads as edge 0. The same memo must report 90 after the dialog, without being
    // reopened.
    EXPECT_EQ(memo->RightEdge(), 0);
    OnNextModal<TfmEditorOptions>([](TfmEditorOptions *d) {
        d->chRightMarginVisible->setChecked(true);
        d->edRightMargin->setValue(90);
        d->frmOkCancel->buOK->click();
    });
    ASSERT_TRUE(fmMain->aEditorOpt->Execute());
    EXPECT_EQ(memo->RightEdge(), 90);

    fmMain->close();
    QTest::qWait(5);
    // Carries out pending deleteLater calls now, before the fixture is torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
