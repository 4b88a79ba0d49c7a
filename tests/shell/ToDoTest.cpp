// The to-do window and item dialog on registrations of the test server.
#include "model/MySQLMeta.h"
#include "model/MySQLRepository.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/registry/Registry.h"
#include "shell/GlobalDm.h"
#include "shell/KorvaneDirect.h"
#include "shell/MainInfoServices.h"
#include "shell/ToDoF.h"
#include "shell/ToDoItemF.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/FormFixtures.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using formfixtures::AnswerMessages;
using shellfixtures::AnswerDialogs;
using shellfixtures::SettingsScope;

namespace {

// Fills the item dialog and presses OK, or Cancel with Ok false.
std::function<void(QDialog *)> FillItem(const QString &Text, int Priority, const QString &User, const QString &Category,
                                        bool Ok = true)
{
    // Captures copies, because the function runs later, when the dialog opens, and the caller's
    // temporary strings are gone by then.
    return [=](QDialog *d) {
        auto *dialog = qobject_cast<TfmToDoItem *>(d);
        // ASSERT_NE returns from the function it stands in, so it needs one that returns void. It
        // leaves only this handler; the test itself goes on.
        ASSERT_NE(dialog, nullptr);
        dialog->mmText->setPlainText(Text);
        dialog->edPriority->setValue(Priority);
        dialog->edUserName->setText(User);
        // The category is recorded when its field loses the focus, so the field must have the
        // focus first.
        dialog->cbCategory->setFocus();
        dialog->cbCategory->setCurrentText(Category);
        // A mouse press moves the focus to the button, which click() does not, and so the category
        // field is left even when the button is Cancel.
        QTest::mouseClick(Ok ? dialog->buOK : dialog->buCancel, Qt::LeftButton);
    };
}

std::function<void(QDialog *)> Press(const char *Button)
{
    // Keeps the pointer and not the text, so Button must outlive the returned function, as a
    // string literal does.
    return [Button](QDialog *d) {
        auto *button = d->findChild<QPushButton *>(QLatin1String(Button));
        ASSERT_NE(button, nullptr) << Button;
        button->click();
    };
}

// Joins the four columns of each top-level row in the form that Line gives an item, such as "spare
// item|4|bob|", so window and data can be compared with the same strings.
QStringList Rows(QTreeWidget *Tree)
{
    QStringList rows;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << Tree->topLevelItem(i)->text(c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Gives each test a cleared product key, a temporary data folder and a new module with one
// connected registration, Sales. Tests that need more registrations add them with Register.
struct ToDoTest : ::testing::Test {
    void SetUp() override
    {
        savedData = qgetenv("XDG_DATA_HOME");
        // Comes before the key is cleared and the module is built, so that whatever they look up
        // under the data folder is found in the temporary one.
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        shellfixtures::ClearProductKey();
        module = std::make_unique<TdmGlobal>();
        sales = Register(QStringLiteral("Sales"));
        ASSERT_TRUE(sales->Connect());
    }
    void TearDown() override
    {
        // The window shows a database of the module, so it has to go before the module does.
        FreeToDoWindow();
        module.reset();
        shellfixtures::ClearProductKey();
        // Restored last, so the clearing above still works on the temporary data folder.
        qputenv("XDG_DATA_HOME", savedData);
    }
    // Every registration points to the one test database, so they differ in alias only. The result
    // is not connected; the caller decides that.
    TMyDatabase *Register(const QString &Alias)
    {
        TMyDatabase *database = module->Repository->AddDatabase();
        database->SetAlias(Alias);
        ConfigureRegistration(database, db.name());
        return database;
    }
    TfmToDo *Open(TMyDatabase *Database)
    {
        ShowToDoWindow(Database);
        TfmToDo *window = ToDoWindow();
        // Waits for the frame, as the mouse and focus steps of the tests need a window that is
        // really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->Frame()));
        return window;
    }
    static QString Line(const TToDoItem *Item)
    {
        return QStringLiteral("%1|%2|%3|%4").arg(Item->Action).arg(Item->Priority).arg(Item->UserName, Item->Category);
    }

    SettingsScope scope;
    QTemporaryDir home;
    QByteArray savedData;
    tidewell::test::TestDatabase db;
    std::unique_ptr<TdmGlobal> module;
    TMyDatabase *sales = nullptr;
};

TEST_F(ToDoTest, AddEditDeleteAndDeleteAll)
{
    TfmToDo *window = Open(sales);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("To Do Items"));
    // Refreshes the enabled states now, so the checks do not depend on when the program would do
    // it by itself.
    window->ObjectActions->UpdateActions();
    EXPECT_TRUE(window->aAdd->isEnabled());
    EXPECT_FALSE(window->aDeleteAll->isEnabled());

    // Execute opens a modal dialog and returns only after it closes, so the answer is handed over
    // before the command runs.
    AnswerDialogs({FillItem(QStringLiteral("Index the orders"), 3, QStringLiteral("ann"), QStringLiteral("Speed"))},
                  [&] { return window->aAdd->Execute(); });
    AnswerDialogs({FillItem(QStringLiteral("Drop old logs"), 15, QStringLiteral("bob"), QStringLiteral("Cleanup"))},
                  [&] { return window->aAdd->Execute(); });
    AnswerDialogs({FillItem(QStringLiteral("never"), 1, QStringLiteral("x"), QStringLiteral("y"), false)},
                  [&] { return window->aAdd->Execute(); });
    TToDoItems *items = sales->ToDoItems();
    ASSERT_EQ(items->Count(), 2) << "a cancelled Add creates nothing";
    // The dialog adds a line break to the text on OK: FillItem entered "Index the orders" without
    // one.
    EXPECT_EQ(Line(items->GetItem(0)), QStringLiteral("Index the orders\n|3|ann|Speed"));
    EXPECT_EQ(Rows(window->tlActions),
              (QStringList{QStringLiteral("Index the orders\n|3|ann|Speed"), QStringLiteral("Drop old logs\n|15|bob|Cleanup")}));

    window->tlActions->setCurrentItem(window->tlActions->topLevelItem(1));
    window->ObjectActions->UpdateActions();
    EXPECT_TRUE(window->aEdit->isEnabled());
    EXPECT_FALSE(window->aPrint->isEnabled()) << "Print has no command";
    AnswerDialogs({[](QDialog *d) {
                       auto *dialog = qobject_cast<TfmToDoItem *>(d);
                       EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit To-Do Item"));
                       EXPECT_EQ(dialog->mmText->toPlainText(), QStringLiteral("Drop old logs\n"));
                       EXPECT_EQ(dialog->edPriority->value(), 15);
                       dialog->edPriority->setValue(99);
                       // The spin box limits 99 to its maximum of 15. The 7 set next is the value
                       // that OK stores.
                       EXPECT_EQ(dialog->edPriority->value(), 15) << "priority stays within 0 to 15";
                       dialog->edPriority->setValue(7);
                       dialog->buOK->click();
                   }},
                  [&] { return window->aEdit->Execute(); });
    // The text already ended in a line break when it was edited, and OK does not add a second one.
    EXPECT_EQ(Line(items->GetItem(1)), QStringLiteral("Drop old logs\n|7|bob|Cleanup"));
    EXPECT_EQ(window->tlActions->topLevelItem(1)->text(1), QStringLiteral("7"));

    // Delete asks, naming the item; No keeps it.
    window->tlActions->setCurrentItem(window->tlActions->topLevelItem(0));
    QString asked;
    AnswerMessages({[&](QDialog *d) {
                       if (auto *label = d->findChild<QLabel *>(QStringLiteral("Message")))
                           asked = label->text();
                       Press("No")(d);
                   }},
                   [&] { return window->aDelete->Execute(); });
    // The question leaves out the line break at the end of the stored text.
    EXPECT_EQ(asked, QStringLiteral("Are you sure you want to delete this item?\nIndex the orders"));
    EXPECT_EQ(items->Count(), 2);
    // The answer No left the first row current, so Delete works on the same item again.
    AnswerMessages({Press("Yes")}, [&] { return window->aDelete->Execute(); });
    ASSERT_EQ(items->Count(), 1);
    EXPECT_EQ(Line(items->GetItem(0)), QStringLiteral("Drop old logs\n|7|bob|Cleanup"));
    EXPECT_EQ(window->tlActions->topLevelItemCount(), 1);

    // Delete All asks a single question, whatever the number of items.
    AnswerMessages({Press("Yes")}, [&] { return window->aDeleteAll->Execute(); });
    EXPECT_EQ(items->Count(), 0);
    window->ObjectActions->UpdateActions();
    EXPECT_FALSE(window->aEdit->isEnabled());
    EXPECT_FALSE(window->aDelete->isEnabled());
    EXPECT_FALSE(window->aDeleteAll->isEnabled());
}

TEST_F(ToDoTest, CategoryOfACancelledDialogIsOfferedNextTime)
{
    EXPECT_TRUE(LoadToDoCategories().isEmpty());
    // The item is in no list: EditToDoItem works on the item alone, and the categories are kept
    // apart from it.
    TToDoItem item(nullptr);
    AnswerDialogs({FillItem(QStringLiteral("a"), 0, QString(), QStringLiteral("Review"), false)},
                  [&] { return EditToDoItem(&item); });
    EXPECT_EQ(item.Action, QString()) << "Cancel leaves the item";
    // The category outlives the Cancel because it was recorded when the mouse press left the
    // field, before the dialog closed.
    EXPECT_EQ(LoadToDoCategories(), QStringList{QStringLiteral("Review")});

    AnswerDialogs({[](QDialog *d) {
                       auto *dialog = qobject_cast<TfmToDoItem *>(d);
                       QStringList offered;
                       for (int i = 0; i < dialog->cbCategory->count(); ++i)
                           offered << dialog->cbCategory->itemText(i);
                       EXPECT_EQ(offered, QStringList{QStringLiteral("Review")});
                       dialog->cbCategory->setFocus();
                       dialog->cbCategory->setCurrentText(QStringLiteral("REVIEW"));
                       // Moving the focus away submits "REVIEW", which matches "Review" without
                       // regard to case and adds nothing. Going back and typing "Backup" makes a
                       // second entry, submitted by the mouse press on OK.
                       dialog->buOK->setFocus();
                       dialog->cbCategory->setFocus();
                       dialog->cbCategory->setCurrentText(QStringLiteral("Backup"));
                       QTest::mouseClick(dialog->buOK, Qt::LeftButton);
                   }},
                  [&] { return EditToDoItem(&item); });
    EXPECT_EQ(item.Category, QStringLiteral("Backup"));
    EXPECT_EQ(LoadToDoCategories(), (QStringList{QStringLiteral("Review"), QStringLiteral("Backup")}))
        << "a name equal but for case is not added twice";
}

TEST_F(ToDoTest, DatabaseListAndItemsAfterAReload)
{
    TMyDatabase *spare = Register(QStringLiteral("Spare"));
    TMyDatabase *offline = Register(QStringLiteral("Offline"));
    ASSERT_TRUE(spare->Connect());
    // AddItem stores the text as given, without the line break that the dialog would add.
    sales->ToDoItems()->AddItem(QStringLiteral("sales item"), QString(), QStringLiteral("ann"), QString(), 2);
    spare->ToDoItems()->AddItem(QStringLiteral("spare item"), QString(), QStringLiteral("bob"), QString(), 4);
    // Offline is never connected: its items can be filled all the same, but the window does not
    // list it.
    offline->ToDoItems()->AddItem(QStringLiteral("offline item"), QString(), QString(), QString(), 0);

    TfmToDo *window = Open(sales);
    EXPECT_EQ(window->ListedDatabases(), (QList<TMyDatabase *>{sales, spare})) << "the connected databases";
    EXPECT_EQ(window->bcbDatabases->Items().value(1), QStringLiteral("Spare [%1]").arg(db.name()));
    EXPECT_EQ(TfmToDo::cbDatabasesGetImageIndex(sales), 0);
    EXPECT_EQ(TfmToDo::cbDatabasesGetImageIndex(offline), 1);
    // Choosing an entry switches the database of the window and refills the tree, with no further
    // call.
    window->bcbDatabases->SetItemIndex(1);
    EXPECT_EQ(window->Database(), spare);
    EXPECT_EQ(Rows(window->tlActions), QStringList{QStringLiteral("spare item|4|bob|")});

    // Again while open: the same window, on the database asked for; one not connected gives way
    // to the first connected one.
    ShowToDoWindow(sales);
    EXPECT_EQ(ToDoWindow(), window);
    EXPECT_EQ(window->Database(), sales);
    ShowToDoWindow(offline);
    EXPECT_EQ(window->Database(), sales);

    FreeToDoWindow();
    // Reset comes first because the assignment alone would build the new module while the old one
    // still exists. The new one must load what the old one left behind.
    module.reset();
    module = std::make_unique<TdmGlobal>();
    TMyDatabases *databases = module->Repository->Databases();
    // Registrations that were never connected are kept as well, so Offline counts too.
    ASSERT_EQ(databases->Count(), 3);
    // The earlier pointers came from the repository of the old module, so the registration is
    // looked up again by its alias.
    TMyDatabase *reloaded = databases->FindByAlias(QStringLiteral("Spare"));
    ASSERT_NE(reloaded, nullptr);
    ASSERT_EQ(reloaded->ToDoItems()->Count(), 1);
    EXPECT_EQ(Line(reloaded->ToDoItems()->GetItem(0)), QStringLiteral("spare item|4|bob|"));
}

TEST_F(ToDoTest, MainWindowCommandFollowsTheCurrentDatabase)
{
    QAction toggle;
    toggle.setCheckable(true);
    // Stands in for the main window and hands out the command's action, through which closing the
    // to-do window can clear the check mark.
    struct Host : formfixtures::MainFrame {
        QAction *action = nullptr;
        QAction *ToDoAction() const override { return action; }
    } host;
    host.action = &toggle;

    module->SetCurrentDatabase(nullptr);
    EXPECT_FALSE(TMainInfoServices::ToDoEnabled());
    module->SetCurrentDatabase(sales);
    EXPECT_TRUE(TMainInfoServices::ToDoEnabled());
    toggle.setChecked(true);
    TMainInfoServices::ToDoExecute(&toggle);
    ASSERT_NE(ToDoWindow(), nullptr);
    EXPECT_EQ(ToDoWindow()->Database(), sales);

    ToDoWindow()->close();
    formfixtures::RunEventLoop(20);
    EXPECT_EQ(ToDoWindow(), nullptr);
    EXPECT_FALSE(toggle.isChecked()) << "closing the window unchecks the command";

    toggle.setChecked(true);
    TMainInfoServices::ToDoExecute(&toggle);
    toggle.setChecked(false);
    TMainInfoServices::ToDoExecute(&toggle);
    // Closing through the command takes effect at once; no event loop runs in between, unlike
    // after close() above.
    EXPECT_EQ(ToDoWindow(), nullptr);
}

TEST_F(ToDoTest, ChildWindowsOfTheMainWindowInTheMDIStyle)
{
    formfixtures::MainFrame frame;
    // Windows opened from here on become children of this frame's area, so the frame must be shown
    // before Open is called.
    frame.showMDI(QRect(0, 0, 900, 650));
    TfmToDo *window = Open(sales);
    ASSERT_TRUE(window->IsMDIChild());
    EXPECT_EQ(window->MDISubWindow()->mdiArea(), frame.area);
    EXPECT_EQ(window->MDISubWindow()->pos(), QPoint(1, 1));
    ShowNewsWindow(false);
    ASSERT_NE(NewsWindow(), nullptr);
    EXPECT_TRUE(NewsWindow()->IsMDIChild());
    NewsWindow()->close();
    FreeToDoWindow();
    QTest::qWait(5);
    // The sub-windows leave the area only when their deferred deletion is delivered; until then
    // the list could still hold them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(NewsWindow(), nullptr);
    EXPECT_TRUE(frame.area->subWindowList().isEmpty());
}

} // namespace
