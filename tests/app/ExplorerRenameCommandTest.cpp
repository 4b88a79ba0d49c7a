// A command of the explorer's menu given while a table's caption is being edited in place, as a
// user does it with real clicks in the floating style: the command acts on the selected table, the
// edit ends without renaming anything, and the table's window survives. Every other way to end
// the edit, in both window styles: only Enter and a click elsewhere in the tree rename the table.
#include "app/ProgramParts.h"
#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "shell/AppStart.h"
#include "shell/DBDependF.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"
#include "shell/WindowsManager.h"
#include "tests/app/ProgramStart.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ProgramFixtures.h"
#include "tests/support/RealClick.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Takes the desktop's opening of web and mail addresses while it lives: a command that opens one
// opens no browser.
class AddressCatcher : public QObject
{
    Q_OBJECT
public:
    AddressCatcher()
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~AddressCatcher() override
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QStringList opened;

public slots:
    void open(const QUrl &Url) { opened << Url.toString(); }

private:
    static constexpr const char *kSchemes[] = {"http", "https", "mailto", "file"};
};

class ExplorerRenameCommandTest : public ::testing::Test
{
protected:
    // The window style the program starts in: floating unless a test says otherwise.
    virtual bool MDIStyle() const { return false; }

    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        m_db.exec(QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(40))"));
        m_db.exec(QStringLiteral("CREATE TABLE products (id INT PRIMARY KEY, name VARCHAR(80))"));
        m_db.exec(QStringLiteral("INSERT INTO products VALUES (1, 'Product 1'), (2, 'Product 2')"));
        m_database = StartProgramInStyle(m_languages.path(), m_db.name(), MDIStyle());
        ASSERT_TRUE(m_database);
        m_explorer = TfmDBExplorer::Instance();
        settle();
    }

    void TearDown() override
    {
        // The table's windows go with the registration they show.
        shellfixtures::CloseProgramWindows();
        m_modal.stop();
        shellfixtures::EndProgram();
    }

    TExplorerTree *tree() const { return m_explorer->tlObjects; }

    TExplorerNode *tableNode(const QString &Name) const
    {
        TExplorerNode *group = m_explorer->FindGroupNode(m_database, otTable);
        for (int i = 0; group && i < group->childCount(); ++i)
            if (group->Child(i)->Caption() == Name)
                return group->Child(i);
        return nullptr;
    }

    // The table's node under the expanded Tables group.
    TExplorerNode *showTable(const QString &Name)
    {
        if (TExplorerNode *group = m_explorer->FindGroupNode(m_database, otTable))
            group->setExpanded(true);
        settle();
        return tableNode(Name);
    }

    // A slow second click on the selected node: the edit of its caption starts; its editor.
    QLineEdit *startEdit(TExplorerNode *Node)
    {
        RealClick(tree()->viewport(), captionPoint(Node));
        if (!QTest::qWaitFor([this] { return tree()->Editing(); }, 5000))
            return nullptr;
        return tree()->viewport()->findChild<QLineEdit *>();
    }

    QPoint captionPoint(TExplorerNode *Node) const { return tree()->visualItemRect(Node).center(); }
    // On the node's picture, left of its caption (and of the caption's editor).
    QPoint picturePoint(TExplorerNode *Node) const
    {
        const QRect row = tree()->visualItemRect(Node);
        return QPoint(row.left() + tree()->iconSize().width() / 2 + 2, row.center().y());
    }

    // The menu that is open now, and a real click on its item of that text (without the "...").
    static QMenu *openMenu() { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }
    static void clickMenuItem(QMenu *Menu, const QString &Text)
    {
        ASSERT_TRUE(Menu);
        for (QAction *action : Menu->actions())
            if (QString(action->text()).remove(QLatin1Char('&')).remove(QStringLiteral("...")).trimmed() == Text) {
                ASSERT_TRUE(action->isEnabled()) << Text.toStdString();
                RealClick(Menu, Menu->actionGeometry(action).center());
                return;
            }
        FAIL() << "no menu item " << Text.toStdString();
    }

    // The right-click menu of the node, Data Manipulation, then Command. Every modal window that
    // comes up on the way is named in m_modals and closed.
    void dataCommand(TExplorerNode *Node, QPoint At, const QString &Command)
    {
        RealClick(tree()->viewport(), At, Qt::RightButton);
        ASSERT_TRUE(QTest::qWaitFor([] { return openMenu() != nullptr; }, 2000));
        QMenu *menu = openMenu();
        ASSERT_EQ(menu, m_explorer->pmOperations) << "the explorer's menu, over " << Node->Caption().toStdString();
        clickMenuItem(menu, QStringLiteral("Data Manipulation"));
        ASSERT_TRUE(QTest::qWaitFor([menu] { return openMenu() && openMenu() != menu; }, 2000));
        clickMenuItem(openMenu(), Command);
        settle();
    }

    // Names each modal window that comes up (its message, or its caption) and closes it.
    void watchModals()
    {
        QObject::connect(&m_modal, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            const auto *label = dialog->findChild<QLabel *>(QStringLiteral("Message"));
            m_modals << (label ? label->text() : dialog->windowTitle());
            dialog->reject();
        });
        m_modal.start(50);
    }

    QTemporaryDir m_languages;
    tidewell::test::TestDatabase m_db;
    TfmDBExplorer *m_explorer = nullptr;
    TMyDatabase *m_database = nullptr;
    QTimer m_modal;
    QStringList m_modals;
};

TEST_F(ExplorerRenameCommandTest, ACommandWhileACaptionIsEditedActsOnTheSelectedTableAndRenamesNothing)
{
    TExplorerNode *products = showTable(QStringLiteral("products"));
    ASSERT_TRUE(products);
    watchModals();

    // Select products, export it as INSERT statements (its editor opens), close the dialog.
    RealClick(tree()->viewport(), captionPoint(products));
    ASSERT_EQ(tree()->FocusedNode(), products);
    dataCommand(products, captionPoint(products), QStringLiteral("Export Data As INSERT"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_modals.isEmpty(); }, 5000));
    ASSERT_EQ(m_modals.size(), 1);
    EXPECT_TRUE(m_modals[0].startsWith(QStringLiteral("Export Data as INSERT from")) && m_modals[0].contains(QStringLiteral("products")))
        << m_modals[0].toStdString();
    QPointer<TfmDBDepend> editor = FindObjectWindow(QStringLiteral("products"), otTable, m_database);
    ASSERT_TRUE(editor);
    m_modals.clear();

    // A slow second click on the selected table starts the edit of its caption; the user clears it.
    QLineEdit *edit = startEdit(products);
    ASSERT_TRUE(edit && edit->hasFocus());
    QTest::keyClick(m_explorer->windowHandle(), Qt::Key_Backspace);
    ASSERT_EQ(edit->text(), QString());

    // Export Data from the node's menu: the export of products, no rename.
    dataCommand(products, picturePoint(products), QStringLiteral("Export Data"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_modals.isEmpty(); }, 5000));
    settle();
    EXPECT_EQ(m_modals, QStringList({QStringLiteral("Export Data from products")})) << "no error box, the export of products";
    EXPECT_FALSE(tree()->Editing());
    EXPECT_EQ(tableNode(QStringLiteral("products")), products);
    EXPECT_EQ(products->Caption(), QStringLiteral("products"));
    EXPECT_EQ(m_db.scalar("SHOW TABLES LIKE 'products'"), "products");
    EXPECT_TRUE(editor) << "the table's window stays";
    EXPECT_EQ(FindObjectWindow(QStringLiteral("products"), otTable, m_database), editor.data());
}

TEST_F(ExplorerRenameCommandTest, AnEditEndedByAClickIntoTheTablesWindowRenamesItAndClosesThatWindow)
{
    TExplorerNode *products = showTable(QStringLiteral("products"));
    ASSERT_TRUE(products);
    watchModals();
    RealClick(tree()->viewport(), captionPoint(products));
    m_explorer->OpenObjectEditor(products);
    ASSERT_TRUE(QTest::qWaitFor([this] { return FindObjectWindow(QStringLiteral("products"), otTable, m_database); }, 5000));
    QPointer<TfmDBDepend> editor = FindObjectWindow(QStringLiteral("products"), otTable, m_database);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->Frame()));
    settle();

    // The caption edited in the explorer, then a click into the table's own window: the click
    // activates that window, which takes the focus from the edit and so ends it.
    QLineEdit *edit = startEdit(products);
    ASSERT_TRUE(edit);
    edit->selectAll();
    for (const QChar c : QStringLiteral("goods"))
        QTest::keyClick(m_explorer->windowHandle(), c.toLatin1());
    RealClick(editor, QPoint(editor->width() / 2, editor->height() / 2));
    settle();
    QTest::qWait(20);
    settle();

    EXPECT_TRUE(m_modals.isEmpty()) << m_modals.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(tree()->Editing());
    EXPECT_EQ(m_db.scalar("SHOW TABLES LIKE 'goods'"), "goods");
    EXPECT_EQ(products->Caption(), QStringLiteral("goods"));
    EXPECT_FALSE(editor) << "the window of the table under its old name closed and was freed";
    EXPECT_EQ(FindObjectWindow(QStringLiteral("products"), otTable, m_database), nullptr);
    EXPECT_EQ(WindowsManager->Count(), 0);
}

// ---- names the table cannot take ------------------------------------------------------------------

// In place (Enter) and through Rename Object (Ctrl+R): a name the server would refuse, or the old
// name again, ends the rename before the table's window closes and before any statement is sent.
TEST_F(ExplorerRenameCommandTest, ANameTheTableCannotTakeIsRefusedBeforeItsWindowClosesOrAnythingIsSent)
{
    m_db.exec(QStringLiteral("CREATE VIEW products_view AS SELECT id FROM products"));
    m_explorer->LoadObjectGroup(otTable, m_database, true);
    TExplorerNode *products = showTable(QStringLiteral("products"));
    ASSERT_TRUE(products);
    RealClick(tree()->viewport(), captionPoint(products));
    m_explorer->OpenObjectEditor(products);
    ASSERT_TRUE(QTest::qWaitFor([this] { return FindObjectWindow(QStringLiteral("products"), otTable, m_database); }, 5000));
    QPointer<TfmDBDepend> window = FindObjectWindow(QStringLiteral("products"), otTable, m_database);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Frame()));

    // Rename Object's input box gets the name; a message box is named and closed.
    QString typed;
    QObject::connect(&m_modal, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (dialog->objectName() == QStringLiteral("InputQuery")) {
            dialog->findChild<QLineEdit *>(QStringLiteral("Edit"))->setText(typed);
            dialog->findChild<QAbstractButton *>(QStringLiteral("OK"))->click();
            return;
        }
        const auto *label = dialog->findChild<QLabel *>(QStringLiteral("Message"));
        m_modals << (label ? label->text() : dialog->windowTitle());
        dialog->reject();
    });
    m_modal.start(20);

    const QString longName(65, QLatin1Char('n'));
    struct Case {
        const char *what;
        QString name;  // typed over the old name; empty: the old name cut with Shift+Del
        QString said;  // the message, empty: none
    } cases[] = {
        {"empty", QString(), QStringLiteral("A table's name cannot be empty or only blanks.")},
        {"blanks", QStringLiteral("   "), QStringLiteral("A table's name cannot be empty or only blanks.")},
        {"65 characters", longName,
         QStringLiteral("The table name \"%1\" has 65 characters; a table's name can have at most 64.").arg(longName)},
        {"another table's name", QStringLiteral("customers"), QStringLiteral("Object \"customers\" already exists!")},
        {"a view's name", QStringLiteral("products_view"), QStringLiteral("Object \"products_view\" already exists!")},
        {"a blank at the end", QStringLiteral("goods "),
         QStringLiteral("The table name \"goods \" ends with a blank, which a table's name cannot.")},
        {"a character beyond U+FFFF", QStringLiteral("goods\U0001F600"),
         QStringLiteral("The table name \"goods\U0001F600\" holds a character that a table's name cannot hold.")},
        {"unchanged", QStringLiteral("products"), QString()},
    };
    for (const bool inPlace : {true, false}) {
        for (const Case &c : cases) {
            const std::string what = std::string(c.what) + (inPlace ? " in place" : " through Rename Object");
            m_modals.clear();
            RealClick(tree()->viewport(), picturePoint(products));
            tree()->setFocus();
            settle();
            // What the explorer asks of the server when its focus moves is done before the name.
            ASSERT_TRUE(QTest::qWaitFor([this] { return !m_explorer->ChangeTimer->isActive(); }, 5000));
            settle();
            MonitorLog log;
            if (inPlace) {
                QTest::keyClick(m_explorer->windowHandle(), Qt::Key_F2);
                ASSERT_TRUE(QTest::qWaitFor([this] { return tree()->Editing(); }, 2000)) << what;
                auto *edit = qobject_cast<QLineEdit *>(tree()->indexWidget(tree()->currentIndex()));
                ASSERT_TRUE(edit) << what;
                edit->selectAll();
                if (c.name.isEmpty())
                    QTest::keyClick(m_explorer->windowHandle(), Qt::Key_Delete, Qt::ShiftModifier);
                else
                    edit->insert(c.name);
                ASSERT_EQ(edit->text(), c.name) << what;
                QTest::keyClick(m_explorer->windowHandle(), Qt::Key_Return);
            } else {
                typed = c.name;
                QTest::keyClick(m_explorer->windowHandle(), Qt::Key_R, Qt::ControlModifier);
            }
            if (!c.said.isEmpty()) {
                EXPECT_TRUE(QTest::qWaitFor([this] { return !m_modals.isEmpty(); }, 5000)) << what;
            }
            settle();
            EXPECT_EQ(m_modals, c.said.isEmpty() ? QStringList() : QStringList{c.said}) << what;
            EXPECT_EQ(log.Sent(), QStringList()) << what;
            EXPECT_TRUE(window) << what << ": the table's window is still open";
            EXPECT_EQ(FindObjectWindow(QStringLiteral("products"), otTable, m_database), window.data()) << what;
            EXPECT_FALSE(tree()->Editing()) << what;
            EXPECT_EQ(products->Caption(), QStringLiteral("products")) << what;
            EXPECT_EQ(m_db.scalar("SHOW TABLES LIKE 'products'"), "products") << what;
        }
    }
    // A name the table can take still renames it, and its window closes.
    m_modals.clear();
    typed = QStringLiteral("goods");
    RealClick(tree()->viewport(), picturePoint(products));
    QTest::keyClick(m_explorer->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }, 5000));
    EXPECT_EQ(m_modals, QStringList());
    EXPECT_EQ(m_db.scalar("SHOW TABLES LIKE 'goods'"), "goods");
    EXPECT_EQ(products->Caption(), QStringLiteral("goods"));
}

// ---- every way to end the edit ------------------------------------------------------------------

class CaptionEditEndTest : public ExplorerRenameCommandTest, public ::testing::WithParamInterface<bool>
{
protected:
    bool MDIStyle() const override { return GetParam(); }

    void SetUp() override
    {
        ExplorerRenameCommandTest::SetUp();
        if (HasFatalFailure())
            return;
        // Each question a command asks is asked, and answered No or Cancel by the watcher.
        TEnvConfirmations all;
        for (auto c : {encSaveObject, encExitEditor, encDropObject, encAppExit, encSuccessCompile})
            all.include(c);
        AppSettings().SetConfirmations(all);
        if (TExplorerNode *group = m_explorer->FindGroupNode(m_database, otTable))
            group->setExpanded(true);
        settle();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_shownAtStart << w;
    }

    // The window the keys go to: the one with the focus.
    static QWindow *keyWindow()
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus->window()->windowHandle() : nullptr;
    }

    // Closes what a command left open: menus, new windows; shows the explorer, its Databases page
    // and the connected database again.
    void tidyUp()
    {
        m_closePopups = true;
        QTest::qWait(60);
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        shellfixtures::CloseProgramWindows();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !m_shownAtStart.contains(w) && !qobject_cast<QMenu *>(w)
                && w->windowType() != Qt::ToolTip)
                w->close();
        settle();
        if (!fmMain->aDBExplorer->isChecked())
            fmMain->aDBExplorer->trigger();
        if (m_explorer->PageMode() != 0)
            m_explorer->SetPageMode(0);
        m_explorer->pcMain->setCurrentIndex(0);
        if (!m_database->GetConnected())
            m_explorer->ConnectDatabase(m_database);
        if (TExplorerNode *group = m_explorer->FindGroupNode(m_database, otTable))
            group->setExpanded(true);
        settle();
        m_closePopups = false;
    }

    // The edit of products' caption, started by F2 on its selected node, with the new name typed
    // and not yet confirmed: the editor, or nullptr (the failure said).
    QLineEdit *editProducts(const std::string &Case)
    {
        tidyUp();
        TExplorerNode *products = tableNode(QStringLiteral("products"));
        if (!products) {
            ADD_FAILURE() << Case << ": no node of products";
            return nullptr;
        }
        // A click on the node brings the explorer's window up and selects it.
        RealClick(tree()->viewport(), picturePoint(products));
        tree()->FocusNode(products);
        tree()->setFocus();
        settle();
        if (!tree()->hasFocus())
            ADD_FAILURE() << Case << ": the tree did not take the focus; explorer shown " << m_explorer->isVisible()
                          << ", its window " << m_explorer->window()->isVisible() << ", checked " << fmMain->aDBExplorer->isChecked();
        QTest::keyClick(keyWindow(), Qt::Key_F2);
        if (!QTest::qWaitFor([this] { return tree()->Editing(); }, 2000)) {
            ADD_FAILURE() << Case << ": F2 started no edit";
            return nullptr;
        }
        auto *edit = qobject_cast<QLineEdit *>(tree()->indexWidget(tree()->currentIndex()));
        if (!edit || edit->text() != QStringLiteral("products") || !edit->hasFocus()) {
            QWidget *focus = QApplication::focusWidget();
            ADD_FAILURE() << Case << ": the edit has no editor of products with the focus: "
                          << (edit ? edit->text().toStdString() : "no editor") << ", the focus in "
                          << (focus ? focus->metaObject()->className() + (" " + focus->objectName().toStdString()) : "none")
                          << ", active window " << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
            return nullptr;
        }
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("zz_a1"));
        return edit->text() == QStringLiteral("zz_a1") ? edit : nullptr;
    }

    // After a way of ending the edit: whether the server renamed the table as expected; a rename
    // is taken back for the next case.
    void checkServer(const std::string &Case, bool Renames)
    {
        settle();
        QTest::qWait(20);
        if (tree()->Editing()) {
            // The editor took the key as its own (Ctrl+A, Ctrl+C...): the edit goes on.
            QTest::keyClick(keyWindow(), Qt::Key_Escape);
            settle();
            m_keptByEditor << QString::fromStdString(Case);
        }
        const QStringList tables = m_db.column(QStringLiteral("SHOW TABLES"));
        m_seen << QString::fromStdString(Case) + QStringLiteral(": ") + tables.join(QLatin1Char(' '));
        EXPECT_EQ(tables.contains(QStringLiteral("zz_a1")), Renames) << Case << ": SHOW TABLES " << tables.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(tables.contains(QStringLiteral("products")), !Renames) << Case << ": SHOW TABLES " << tables.join(QLatin1Char(' ')).toStdString();
        if (tables.contains(QStringLiteral("zz_a1"))) {
            tidyUp();
            m_db.exec(QStringLiteral("RENAME TABLE zz_a1 TO products"));
            m_explorer->LoadObjectGroup(otTable, m_database, true);
            settle();
        }
    }

    // The toolbar button of Action (or of the bar item bound to it) in Bar.
    static QToolButton *toolButton(TBar *Bar, QAction *Action)
    {
        QToolBar *bar = Bar ? Bar->ToolBar() : nullptr;
        for (QAction *item : bar ? bar->actions() : QList<QAction *>()) {
            auto *button = qobject_cast<TBarButton *>(item);
            if (item == Action || (button && button->Action() == Action))
                return qobject_cast<QToolButton *>(bar->widgetForAction(item));
        }
        return nullptr;
    }

    QList<QWidget *> m_shownAtStart;
    QStringList m_keptByEditor;
    QStringList m_seen;
    bool m_closePopups = false;
};

TEST_P(CaptionEditEndTest, OnlyEnterAndAClickInTheTreeRenameTheTable)
{
    AddressCatcher addresses;
    QObject::connect(&m_modal, &QTimer::timeout, [this] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
        if (m_closePopups)
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
    });
    m_modal.start(40);

    // The slow second click starts the edit as F2 does.
    {
        tidyUp();
        TExplorerNode *products = tableNode(QStringLiteral("products"));
        ASSERT_TRUE(products);
        RealClick(tree()->viewport(), captionPoint(products));
        QLineEdit *edit = startEdit(products);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->text(), QStringLiteral("products"));
        QTest::keyClick(keyWindow(), Qt::Key_Escape);
        settle();
        EXPECT_FALSE(tree()->Editing());
    }

    struct Way {
        const char *what;
        std::function<void(QLineEdit *)> end;
        bool renames;
    };
    const auto otherNode = [this] { return tableNode(QStringLiteral("customers")); };
    const Way ways[] = {
        {"Enter", [](QLineEdit *) { QTest::keyClick(keyWindow(), Qt::Key_Return); }, true},
        {"Escape", [](QLineEdit *) { QTest::keyClick(keyWindow(), Qt::Key_Escape); }, false},
        {"a click on another node", [&](QLineEdit *) { RealClick(tree()->viewport(), captionPoint(otherNode())); }, true},
        {"a right click on another node",
         [&](QLineEdit *) {
             RealClick(tree()->viewport(), captionPoint(otherNode()), Qt::RightButton);
             EXPECT_TRUE(QTest::qWaitFor([] { return openMenu() != nullptr; }, 2000)) << "the menu of the node";
         },
         false},
        {"the explorer toolbar's Refresh",
         [this](QLineEdit *) {
             QToolButton *button = toolButton(m_explorer->bmDBExplorer->BarByName(QStringLiteral("Tool Bar")), m_explorer->aRefresh);
             ASSERT_TRUE(button && button->isVisible());
             RealClick(button, button->rect().center());
         },
         false},
        {"the main toolbar's SQL Monitor",
         [](QLineEdit *) {
             QToolButton *button = toolButton(fmMain->GetBar(QStringLiteral("Tools")), fmMain->aSQLMonitor);
             ASSERT_TRUE(button);
             RealClick(button, button->rect().center());
         },
         false},
        {"Tools > SQL Script with the mouse",
         [](QLineEdit *) {
             QMenuBar *menuBar = fmMain->findChild<QMenuBar *>();
             ASSERT_TRUE(menuBar);
             QAction *tools = nullptr;
             for (QAction *a : menuBar->actions())
                 if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Tools"))
                     tools = a;
             ASSERT_TRUE(tools);
             RealClick(menuBar, menuBar->actionGeometry(tools).center());
             ASSERT_TRUE(QTest::qWaitFor([] { return openMenu() != nullptr; }, 2000));
             clickMenuItem(openMenu(), QStringLiteral("SQL Script"));
         },
         false},
    };
    for (const Way &way : ways) {
        // In the one-main-window style the explorer has no toolbar of its own (the main
        // toolbar's button stands for toolbars there).
        if (MDIStyle() && way.what == std::string("the explorer toolbar's Refresh"))
            continue;
        QLineEdit *edit = editProducts(way.what);
        if (!edit)
            continue;
        way.end(edit);
        checkServer(way.what, way.renames);
    }

    // Every command of the main window and of the explorer: by its key, and as a menu gives it.
    QList<QAction *> commands;
    for (TActionList *list : {fmMain->alMain, fmMain->alObjectView, m_explorer->alDBExplorer})
        for (TAction *a : list->Actions())
            commands << a;
    for (TBarManager *bars : {fmMain->bmMain, m_explorer->bmDBExplorer})
        for (TBarItem *item : bars->Items())
            if (auto *button = qobject_cast<TBarButton *>(item); button && !commands.contains(button->Action()))
                commands << button;
    QStringList given;
    for (QAction *command : commands) {
        const std::string name = command->objectName().toStdString();
        // In the floating style DB Explorer hides the explorer's window, which the offscreen
        // platform does not make the active window again when it is shown: the cases after it
        // could not type into the tree. (Under a window manager it ends the edit as the others.)
        if (!MDIStyle() && command == fmMain->aDBExplorer)
            continue;
        for (const QKeySequence &key : command->shortcuts()) {
            if (key.isEmpty())
                continue;
            const std::string what = name + " by " + key.toString().toStdString();
            if (!editProducts(what))
                continue;
            if (!command->isEnabled()) {
                // A key of a disabled command is no command: it is the editor's or nothing.
                QTest::keyClick(keyWindow(), Qt::Key_Escape);
                settle();
                continue;
            }
            QTest::keyClick(keyWindow(), key[0].key(), key[0].keyboardModifiers());
            given << QString::fromStdString(what);
            checkServer(what, false);
        }
        const std::string what = name + " from its menu";
        if (!editProducts(what))
            continue;
        if (command->isEnabled() && command->isVisible()) {
            command->trigger();
            given << QString::fromStdString(what);
        } else {
            QTest::keyClick(keyWindow(), Qt::Key_Escape);
        }
        checkServer(what, false);
    }
    // The keys and commands that renamed the table before were among them.
    for (const char *key : {"aSQLMonitor by Ctrl+Shift+M", "aSQLEditor by F12", "aSQLScript from its menu",
                            "aDisconnectFromDB by Ctrl+Shift+D", "aRefresh from its menu"})
        EXPECT_TRUE(given.contains(QLatin1String(key))) << key << " was not given";
    tidyUp();
    for (const QString &line : m_seen)
        std::cout << line.toStdString() << "\n";
    std::cout << "kept by the editor: " << m_keptByEditor.join(QStringLiteral(", ")).toStdString() << "\n";
}

// A menu opened while the caption's editor holds a new name, by its key or by the mouse: the edit
// ends without the name, whether the menu then closes (Escape) or not; Enter and a click elsewhere
// in the tree still rename.
TEST_P(CaptionEditEndTest, AMenuOpenedByItsKeyOrTheMouseRenamesNothing)
{
    QMenuBar *menuBar = fmMain->findChild<QMenuBar *>();
    ASSERT_TRUE(menuBar);
    // F10 for the main menu is a choice of the visual scheme.
    fmMain->bmMain->SetUseF10(true);

    struct Way {
        std::string what;
        std::function<void()> open;
        bool renames;
    };
    std::vector<Way> ways = {
        {"Enter", [] { QTest::keyClick(keyWindow(), Qt::Key_Return); }, true},
        {"a click on another node",
         [this] { RealClick(tree()->viewport(), captionPoint(tableNode(QStringLiteral("customers")))); }, true},
        {"Alt alone", [] { QTest::keyClick(keyWindow(), Qt::Key_Alt); }, false},
        {"F10", [] { QTest::keyClick(keyWindow(), Qt::Key_F10); }, false},
        // The X server's context-menu key: the menu's event goes to the focus, then the key.
        {"the context-menu key",
         [] {
             QWidget *focus = QApplication::focusWidget();
             ASSERT_TRUE(focus);
             QContextMenuEvent menu(QContextMenuEvent::Keyboard, focus->mapFromGlobal(QCursor::pos()), QCursor::pos());
             QApplication::sendEvent(focus, &menu);
             QTest::keyClick(keyWindow(), Qt::Key_Menu);
         },
         false},
    };
    for (QAction *menu : menuBar->actions()) {
        const QString text = menu->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        // A disabled menu (Plugins without plugins) opens nothing to end the edit with.
        if (amp < 0 || amp + 1 >= text.size() || !menu->isVisible() || !menu->isEnabled())
            continue;
        const QChar letter = text.at(amp + 1).toUpper();
        ways.push_back({"Alt+" + QString(letter).toStdString() + " (" + text.toStdString() + ")",
                        [letter] { QTest::keyClick(keyWindow(), Qt::Key(letter.unicode()), Qt::AltModifier); }, false});
        ways.push_back({"a click on " + text.toStdString() + " in the menu bar",
                        [menuBar, menu] { RealClick(menuBar, menuBar->actionGeometry(menu).center()); }, false});
    }

    QStringList menusSeen;
    for (const Way &way : ways) {
        if (!editProducts(way.what))
            continue;
        way.open();
        settle();
        QTest::qWait(20);
        settle();
        // A menu that opens ends the edit; while it is open, and after it closes with Escape, the
        // table has its name.
        QWidget *popup = QApplication::activePopupWidget();
        if (popup || menuBar->hasFocus()) {
            auto *menu = qobject_cast<QMenu *>(popup);
            const QString name = !menu ? QStringLiteral("the menu bar") : !menu->objectName().isEmpty() ? menu->objectName() : menu->title();
            menusSeen << QString::fromStdString(way.what) + QStringLiteral(": ") + name;
            EXPECT_FALSE(tree()->Editing()) << way.what << ": the edit goes on while a menu is open";
        }
        if (!way.renames) {
            EXPECT_EQ(m_db.scalar("SHOW TABLES LIKE 'zz_a1'"), QString()) << way.what << ", the menu open";
        }
        for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i) {
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
            settle();
        }
        if (menuBar->hasFocus()) {
            QTest::keyClick(menuBar, Qt::Key_Escape);
            settle();
        }
        checkServer(way.what, way.renames);
    }
    tidyUp();
    // The main window's Tools menu, opened by its key or the mouse (from the explorer's own
    // window in the floating style), and the node's menu by the context-menu key.
    for (const char *seen : {"Alt+T (&Tools): &Tools", "a click on &Tools in the menu bar: &Tools", "the context-menu key: pmOperations"})
        EXPECT_TRUE(menusSeen.contains(QLatin1String(seen))) << seen << " not among " << menusSeen.join(QStringLiteral(", ")).toStdString();
    for (const QString &line : m_seen)
        std::cout << line.toStdString() << "\n";
    std::cout << "menus: " << menusSeen.join(QStringLiteral(", ")).toStdString() << "\n";
}

// The main menu's letters with the explorer focused, in both styles: Alt+S and Alt+W open the
// Services and Windows menus (the explorer keeps its page), and no Alt+letter types text into a
// caption edit, so Enter then renames nothing.
TEST_P(CaptionEditEndTest, AltLettersOpenTheMainMenuAndTypeNothing)
{
    QMenuBar *menuBar = fmMain->findChild<QMenuBar *>();
    ASSERT_TRUE(menuBar);
    const struct {
        Qt::Key key;
        TBarSubItem *menu;
    } letters[] = {{Qt::Key_S, fmMain->siServices}, {Qt::Key_W, fmMain->siWindows}};
    for (const auto &l : letters) {
        SCOPED_TRACE(l.menu->objectName().toStdString());
        tidyUp();
        RealClick(tree()->viewport(), picturePoint(tableNode(QStringLiteral("products"))));
        tree()->setFocus();
        settle();
        ASSERT_TRUE(tree()->hasFocus());
        QTest::keyClick(keyWindow(), l.key, Qt::AltModifier);
        settle();
        EXPECT_EQ(QApplication::activePopupWidget(), l.menu->Menu());
        EXPECT_EQ(m_explorer->pcMain->currentIndex(), 0) << "the explorer's page stays";
        while (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        settle();
    }
    // During a caption edit: the Plugins menu's letter (the menu is empty, so shut), a letter of no
    // menu, and a menu's letter typed with Shift, then Enter.
    QLineEdit *edit = editProducts("Alt letters");
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("products"));
    for (const auto &[key, mods] : {std::pair{Qt::Key_P, Qt::KeyboardModifiers(Qt::AltModifier)},
                                    std::pair{Qt::Key_X, Qt::KeyboardModifiers(Qt::AltModifier)},
                                    std::pair{Qt::Key_Q, Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier)}}) {
        QTest::keyClick(keyWindow(), key, mods);
        settle();
        while (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        if (!tree()->Editing())
            break;
        EXPECT_EQ(edit->text(), QStringLiteral("products")) << "Alt+" << char(key) << " typed text";
    }
    if (tree()->Editing())
        QTest::keyClick(keyWindow(), Qt::Key_Return);
    settle();
    EXPECT_EQ(m_db.column(QStringLiteral("SHOW TABLES")), QStringList({"customers", "products"}));
    tidyUp();
}

INSTANTIATE_TEST_SUITE_P(WindowStyles, CaptionEditEndTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &Info) { return Info.param ? "MDI" : "Floating"; });

} // namespace

#include "ExplorerRenameCommandTest.moc"
