// The running program's road to a built query: start-up makes the main window, a double click on
// the registered database connects it, Tools -> Show Query Builder opens the builder, two tables
// joined by a foreign key are added from the list and linked, columns ticked, F9 shows the rows; the
// SQL Editor's Ctrl+Alt+B brings the same builder forward.
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/PageControl.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/AppStart.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"
#include "sql/DataFm.h"
#include "sql/EditFm.h"
#include "sql/SQLMonF.h"
#include "sql/SQLEditorF.h"
#include "sql/SQLScriptF.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/sql/MemoFixtures.h"
#include "tests/support/ShortcutDoubles.h"
#include "visual/designer/VisualDDF.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"
#include "visual/querybuilder/SQLBuilder.h"

#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

struct StartupQueryBuilderTest : ::testing::Test {
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        FreeAppSettings();
        CreateAppSettings();
        TfmMain::SetRegisterFileType(false);
        ShellOpeners() = TShellOpeners{};
        AppSettings().SetShowSplash(false);
        AppSettings().SetConfirmations({});
        AppSettings().SetLanguageDefaultDir(languages.path());
        AppSettings().LangSelected = true;
        AppSettings().SetMDIStyle(true);
        ASSERT_TRUE(AppSettings().Save());
        db.exec(QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"));
        db.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, total INT, "
                               "FOREIGN KEY (customer_id) REFERENCES customers (id)) ENGINE=InnoDB"));
        db.exec(QStringLiteral("INSERT INTO customers VALUES (1,'Ann'),(2,'Bob')"));
        db.exec(QStringLiteral("INSERT INTO orders VALUES (7,1,30),(8,2,12),(9,1,5)"));
        InstallExplorerOpeners();
        InstallSQLEditor();
        InstallSQLScriptOpeners();
        InstallSQLBuilder();
    }
    void TearDown() override
    {
        AppSettings().SetDisableTransactConfirm(true);
        AppSettings().SetTransactDefaultAction(tcRollback);
        FreeApplicationForms();
        QTest::qWait(5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellOpeners() = TShellOpeners{};
        SetRunningMDIStyle(false);
        shellfixtures::ClearProductKey();
    }

    // The point of a box's column where a press picks the column up (client coordinates).
    static QPoint ColumnPoint(TQBTable *Box, const QString &Column)
    {
        const QRect r = Box->LineRect(Box->IndexOfLine(Box->FindLine(Column)));
        return QPoint(r.left() + Box->RowHeight() + 15, r.center().y());
    }

    // The program started, the test database registered in its explorer as "sample".
    TMyDatabase *StartRegistered()
    {
        CreateApplicationForms();
        TfmDBExplorer *explorer = TfmDBExplorer::Instance();
        if (!QTest::qWaitForWindowExposed(fmMain) || !explorer || !dmGlobal) {
            ADD_FAILURE() << "no main window or explorer";
            return nullptr;
        }
        auto *database = static_cast<TMyDatabase *>(dmGlobal->Repository->AddDatabase());
        database->SetAlias(QStringLiteral("sample"));
        ConfigureRegistration(database, db.name());
        explorer->AddDatabaseToTree(database);
        return database;
    }
    // Connects the database as a double click on its node does.
    static bool ConnectByDoubleClick(TMyDatabase *Database)
    {
        TfmDBExplorer *explorer = TfmDBExplorer::Instance();
        TExplorerNode *node = explorer->FindDatabaseNode(explorer->tlObjects, Database);
        if (!node)
            return false;
        explorer->tlObjects->FocusNode(node);
        emit explorer->tlObjects->itemDoubleClicked(node, 0);
        return Database->GetConnected();
    }

    QTemporaryDir languages;
    tidewell::test::TestDatabase db;
};

TEST_F(StartupQueryBuilderTest, ToolsMenuOpensTheBuilderThatJoinsTablesAndRunsThem)
{
    TMyDatabase *database = StartRegistered();
    ASSERT_TRUE(database);
    fmMain->alMain->UpdateActions();
    EXPECT_FALSE(fmMain->aQueryBuilder->isEnabled());
    ASSERT_TRUE(ConnectByDoubleClick(database));

    // Tools -> Show Query Builder, and the toolbar's drop-down holds it with New Query Builder.
    fmMain->alMain->UpdateActions();
    ASSERT_TRUE(fmMain->aQueryBuilder->isEnabled());
    EXPECT_TRUE(fmMain->siTools->ItemLinks().Items().contains(fmMain->aQueryBuilder));
    EXPECT_TRUE(fmMain->siTools->ItemLinks().Items().contains(fmMain->bbNewQueryBuilder));
    EXPECT_EQ(fmMain->pmQueryBuilder->ItemLinks().Items(),
              QList<QAction *>({fmMain->aQueryBuilder, fmMain->bbNewQueryBuilder}));
    fmMain->aQueryBuilder->trigger();
    auto *w = dynamic_cast<TfmSQLBuilder *>(WindowsManager ? WindowsManager->ActiveWindow() : nullptr);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Query Builder - [sample]");
    QStringList listed;
    for (int i = 0; i < w->tlTables->topLevelItemCount(); ++i)
        listed << w->tlTables->topLevelItem(i)->text(0);
    EXPECT_EQ(listed, QStringList({"customers", "orders"}));

    // Both tables by double click, the key dragged onto its target column, columns ticked.
    for (const QString &name : {QStringLiteral("customers"), QStringLiteral("orders")}) {
        QTreeWidgetItem *item = w->tlTables->findItems(name, Qt::MatchExactly).value(0);
        ASSERT_TRUE(item);
        const QPoint at = w->tlTables->visualItemRect(item).center();
        // A double click: a click, a second press and its release.
        QTest::mouseClick(w->tlTables->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->tlTables->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(w->tlTables->viewport(), Qt::LeftButton, {}, at);
    }
    TQBWorkArea *area = w->qbBuilder->WorkArea();
    ASSERT_EQ(area->Tables().size(), 2);
    TQBTable *orders = area->FindTable(QStringLiteral("orders"));
    TQBTable *customers = area->FindTable(QStringLiteral("customers"));
    ASSERT_TRUE(orders && customers);
    QWidget *vp = area->viewport();
    const QPoint from = ColumnPoint(orders, QStringLiteral("customer_id"));
    const QPoint to = ColumnPoint(customers, QStringLiteral("id"));
    QTest::mouseMove(vp, from);
    QTest::mouseClick(vp, Qt::LeftButton, {}, from);
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    QTest::mouseMove(vp, from + QPoint(20, 0));
    QTest::mouseMove(vp, from + QPoint(40, 0));
    ASSERT_TRUE(area->FieldDragging());
    QTest::mouseMove(vp, to + QPoint(0, 2));
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    ASSERT_EQ(area->Links().size(), 1);
    customers->FindLine(QStringLiteral("name"))->SetChecked(true);
    orders->FindLine(QStringLiteral("total"))->SetChecked(true);

    w->activateWindow();
    QTest::keyClick(area, Qt::Key_F9);
    ASSERT_TRUE(w->DataFrame);
    EXPECT_EQ(w->Pages->currentWidget(), w->tsResult);
    QStringList rows;
    DbQueryDataSet *q = w->DataFrame->Query();
    for (q->First(); !q->Eof(); q->Next())
        rows << q->Field(0)->AsString() + QLatin1Char('|') + q->Field(1)->AsString();
    rows.sort();
    EXPECT_EQ(rows, QStringList({"Ann|30", "Ann|5", "Bob|12"}));
    memofixtures::SaveShot(fmMain->grab().toImage(), QStringLiteral("query-builder-result.png"));
    w->Pages->setCurrentWidget(w->tsBuilder);
    memofixtures::SaveShot(fmMain->grab().toImage(), QStringLiteral("query-builder-diagram.png"));

    // The SQL Editor's Ctrl+Alt+B comes back to this builder.
    ShellOpeners().OpenSQLEditor(database);
    auto *editor = dynamic_cast<TfmSQLEditor *>(WindowsManager->ActiveWindow());
    ASSERT_TRUE(editor);
    editor->ObjectActions()->UpdateActions();
    ASSERT_TRUE(editor->aVisualBuilder->isEnabled());
    editor->aVisualBuilder->trigger();
    EXPECT_EQ(WindowsManager->ActiveWindow(), w);

    // A new window on request (the drop-down's second item).
    fmMain->bbNewQueryBuilder->trigger();
    EXPECT_NE(WindowsManager->ActiveWindow(), w);
    EXPECT_TRUE(dynamic_cast<TfmSQLBuilder *>(WindowsManager->ActiveWindow()));

    AppSettings().SetDisableTransactConfirm(true);
    fmMain->close();
    QTest::qWait(5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The SQL Editor, the Query Builder and the designer opened in the main window with the explorer:
// in each of them a key runs one command.
TEST_F(StartupQueryBuilderTest, EveryKeyRunsOneCommandInTheToolsOfTheMainWindow)
{
    InstallVisualDD();
    TMyDatabase *database = StartRegistered();
    ASSERT_TRUE(database);
    ASSERT_TRUE(ConnectByDoubleClick(database));

    const auto open = [&](TAction *command, const char *name) -> QWidget * {
        fmMain->alMain->UpdateActions();
        EXPECT_TRUE(command->isEnabled()) << name;
        command->trigger();
        QWidget *w = WindowsManager ? WindowsManager->ActiveWindow() : nullptr;
        EXPECT_TRUE(w) << name;
        if (w)
            EXPECT_EQ(tidewell::test::DoubleShortcuts(w), QStringList()) << name;
        return w;
    };
    QWidget *editor = open(fmMain->aSQLEditor, "SQL Editor");
    QWidget *builder = open(fmMain->aQueryBuilder, "Query Builder");
    QWidget *designer = open(fmMain->aVisualDD, "Visual Database Designer");
    EXPECT_TRUE(dynamic_cast<TfmSQLEditor *>(editor));
    EXPECT_TRUE(dynamic_cast<TfmSQLBuilder *>(builder));
    EXPECT_TRUE(dynamic_cast<TfmVisualDD *>(designer));
    // The whole main window with the explorer and the three tools in it.
    EXPECT_EQ(tidewell::test::DoubleShortcuts(fmMain), QStringList());
}

// The floating style: the explorer and each tool are windows of their own, and the main window's
// keys work in them as in the main window.
TEST_F(StartupQueryBuilderTest, FloatingStyleTheMainWindowsKeysWorkInTheExplorerAndTheSQLEditor)
{
    AppSettings().SetMDIStyle(false);
    ASSERT_TRUE(AppSettings().Save());
    TMyDatabase *database = StartRegistered();
    ASSERT_TRUE(database);
    ASSERT_TRUE(ConnectByDoubleClick(database));
    TfmDBExplorer *explorer = TfmDBExplorer::Instance();
    ASSERT_NE(explorer->window(), fmMain);
    const auto press = [](QWidget *Focus, Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
        QWidget *window = Focus->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        Focus->setFocus();
        UpdateActionListsNow();
        QTest::keyClick(Focus, Key, Modifiers);
    };

    // F12 in the explorer's tree opens the SQL Editor, a window of its own.
    press(explorer->tlObjects, Qt::Key_F12, Qt::NoModifier);
    TfmSQLEditor *editor = nullptr;
    QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *e = dynamic_cast<TfmSQLEditor *>(w); e && e->isVisible())
                editor = e;
        return editor != nullptr;
    });
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isWindow());
    // Ctrl+Shift+M in the editor's text opens the SQL Monitor.
    ASSERT_EQ(SQLMonitorWindow(), nullptr);
    press(editor->frmEdit->smmEdit, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(SQLMonitorWindow(), nullptr);
    EXPECT_TRUE(SQLMonitorWindow()->isVisible());

    // Each window with the main window's keys that reach it.
    EXPECT_EQ(tidewell::test::DoubleShortcuts(explorer->window()), QStringList());
    EXPECT_EQ(tidewell::test::DoubleShortcuts(editor), QStringList());
    EXPECT_EQ(tidewell::test::DoubleShortcuts(SQLMonitorWindow()), QStringList());
    EXPECT_EQ(tidewell::test::DoubleShortcuts(fmMain), QStringList());
}

} // namespace
