// A command of the explorer's menu given while a table's caption is being edited in place, as a
// user does it with real clicks in the floating style: the command acts on the selected table, the
// edit ends without renaming anything, and the table's window survives.
#include "app/ProgramParts.h"
#include "model/MySQLDatabase.h"
#include "shell/AppStart.h"
#include "shell/DBDependF.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"
#include "shell/WindowsManager.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ProgramFixtures.h"
#include "tests/support/RealClick.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

class ExplorerRenameCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        m_db.exec(QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(40))"));
        m_db.exec(QStringLiteral("CREATE TABLE products (id INT PRIMARY KEY, name VARCHAR(80))"));
        m_db.exec(QStringLiteral("INSERT INTO products VALUES (1, 'Product 1'), (2, 'Product 2')"));
        shellfixtures::PrepareProgramStart(m_languages.path());
        InstallProgramParts();
        AppSettings().SetMDIStyle(false);
        ASSERT_TRUE(AppSettings().Save());
        m_database = shellfixtures::StartProgramConnectedTo(m_db.name());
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

} // namespace
