// The database designer and the table windows in the whole program follow each other: a column
// added in a table's window shows in the designer's box of the table, and a foreign key drawn in
// the designer shows in the open window of its table (its Indices page and its explorer pane), as
// soon as the explorer hands the change on, without Reverse Engineer or reopening anything.
#include "app/ProgramParts.h"
#include "editors/AddColumnF.h"
#include "editors/AddForeignKeyF.h"
#include "editors/TableListFrames.h"
#include "editors/TblViewF.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/PageControl.h"
#include "shell/ExplorerTree.h"
#include "shell/OkCancelFr.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/WindowsManager.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ProgramFixtures.h"
#include "tests/support/TestSupport.h"
#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDTable.h"
#include "visual/designer/VQDWorkArea.h"
#include "visual/designer/VisualDDF.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

class DesignerFollowsTableEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        m_db.exec(QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(40)) ENGINE=InnoDB"));
        m_db.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, placed DATE) ENGINE=InnoDB"));
        m_db.exec(QStringLiteral("CREATE TABLE employees (id INT PRIMARY KEY, manager_id INT, CONSTRAINT fk_manager "
                                 "FOREIGN KEY (manager_id) REFERENCES employees (id)) ENGINE=InnoDB"));
        shellfixtures::PrepareProgramStart(m_languages.path());
        InstallProgramParts();
        m_database = shellfixtures::StartProgramConnectedTo(m_db.name());
        ASSERT_TRUE(m_database);
        m_explorer = TfmDBExplorer::Instance();
        settle();
        // Questions are answered Yes (the key dialog offers an index for unindexed columns).
        QObject::connect(&m_modal, &QTimer::timeout, [this] {
            auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const auto *label = box->findChild<QLabel *>(QStringLiteral("Message"));
            m_asked << (label ? label->text() : QString());
            box->done(mrYes);
        });
        m_modal.start(10);
    }

    void TearDown() override
    {
        if (m_designer)
            m_designer->Modified = false;
        shellfixtures::CloseProgramWindows();
        m_modal.stop();
        shellfixtures::EndProgram();
    }

    // The designer from the main window's command, with every table reverse-engineered.
    TfmVisualDD *openDesigner()
    {
        fmMain->aVisualDD->trigger();
        settle();
        for (int i = 0; WindowsManager && i < WindowsManager->Count(); ++i)
            if (auto *w = qobject_cast<TfmVisualDD *>(WindowsManager->Items(i)))
                m_designer = w;
        if (!m_designer) {
            ADD_FAILURE() << "no designer window";
            return nullptr;
        }
        m_designer->ReverseEngineer();
        settle();
        return m_designer;
    }

    // The table's window, opened from its explorer node.
    TfmTableView *openTable(const QString &Name)
    {
        TExplorerNode *group = m_explorer->FindGroupNode(m_database, otTable);
        if (group)
            group->setExpanded(true);
        for (int i = 0; group && i < group->childCount(); ++i)
            if (group->Child(i)->Caption() == Name) {
                m_explorer->tlObjects->setCurrentItem(group->Child(i));
                m_explorer->OpenObjectEditor(group->Child(i));
            }
        auto *w = dynamic_cast<TfmTableView *>(FindObjectWindow(Name, otTable, m_database));
        if (!w || !QTest::qWaitForWindowExposed(w->Frame())) {
            ADD_FAILURE() << "no window of " << qPrintable(Name);
            return nullptr;
        }
        settle();
        return w;
    }

    static QStringList rows(TvQDTable *Box)
    {
        QStringList names;
        for (int i = 0; Box && Box->Items(i); ++i)
            names << Box->Items(i)->Name();
        return names;
    }
    static QStringList children(TExplorerNode *Folder)
    {
        QStringList names;
        for (int i = 0; Folder && i < Folder->childCount(); ++i)
            names << Folder->Child(i)->Caption();
        return names;
    }
    // The server's indices of a table, by name.
    QStringList serverIndices(const QString &Table)
    {
        return m_db.column(QStringLiteral("SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE "
                                          "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1' ORDER BY INDEX_NAME")
                               .arg(Table));
    }

    QTemporaryDir m_languages;
    tidewell::test::TestDatabase m_db;
    TMyDatabase *m_database = nullptr;
    TfmDBExplorer *m_explorer = nullptr;
    QPointer<TfmVisualDD> m_designer;
    QTimer m_modal;
    QStringList m_asked;
};

} // namespace

TEST_F(DesignerFollowsTableEditorTest, AColumnAddedInTheTableWindowShowsInTheBox)
{
    TfmVisualDD *designer = openDesigner();
    ASSERT_TRUE(designer);
    TvQDTable *box = designer->WorkArea->FindTable(QStringLiteral("customers"));
    ASSERT_TRUE(box);
    ASSERT_EQ(rows(box), QStringList({"id", "name"}));
    const int height = box->Height();

    TfmTableView *table = openTable(QStringLiteral("customers"));
    ASSERT_TRUE(table);
    table->Pages->setCurrentIndex(TfmTableView::pgFields);
    settle();
    ASSERT_TRUE(table->FieldsFrame);
    modaldriver::OnNextModal<TfmAddColumn>([](TfmAddColumn *f) {
        f->edColumn->setText(QStringLiteral("phone"));
        f->cbType->setCurrentIndex(f->cbType->findText(QStringLiteral("VARCHAR"), Qt::MatchFixedString));
        f->buOK->click();
    });
    table->FieldsFrame->miNew->trigger();
    ASSERT_EQ(m_db.column(QStringLiteral("SHOW COLUMNS FROM customers")), QStringList({"id", "name", "phone"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(box).contains(QStringLiteral("phone")); }, 5000))
        << qPrintable(rows(box).join(QLatin1Char(',')));
    EXPECT_EQ(rows(box), QStringList({"id", "name", "phone"}));
    EXPECT_GT(box->Height(), height) << "the box grew by the new row";

    // A column dropped from the window's explorer pane goes from the box too.
    TExplorerNode *fields = table->GetExplorerFolder(0);
    ASSERT_TRUE(fields);
    TExplorerNode *phone = nullptr;
    for (int i = 0; i < fields->childCount(); ++i)
        if (fields->Child(i)->Caption() == QLatin1String("phone"))
            phone = fields->Child(i);
    ASSERT_TRUE(phone);
    table->tlExplorer->setCurrentItem(phone);
    table->ExplorerPopupPopup();
    table->miDelete->trigger();
    ASSERT_EQ(m_db.column(QStringLiteral("SHOW COLUMNS FROM customers")), QStringList({"id", "name"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rows(box).contains(QStringLiteral("phone")); }, 5000));
    EXPECT_EQ(rows(box), QStringList({"id", "name"}));
}

TEST_F(DesignerFollowsTableEditorTest, AKeyDrawnInTheDesignerShowsInTheTableWindow)
{
    TfmTableView *table = openTable(QStringLiteral("orders"));
    ASSERT_TRUE(table);
    table->Pages->setCurrentIndex(TfmTableView::pgIndices);
    settle();
    ASSERT_TRUE(table->IndicesFrame);
    ASSERT_EQ(table->IndicesFrame->List()->ColumnTexts(0), QStringList({"PRIMARY"}));
    ASSERT_EQ(children(table->GetExplorerFolder(1)), QStringList({"PRIMARY"}));

    TfmVisualDD *designer = openDesigner();
    ASSERT_TRUE(designer);
    TvQDTable *orders = designer->WorkArea->FindTable(QStringLiteral("orders"));
    TvQDTable *customers = designer->WorkArea->FindTable(QStringLiteral("customers"));
    ASSERT_TRUE(orders && customers);
    for (int i = 0; orders->Items(i); ++i)
        orders->Items(i)->SetSelected(orders->Items(i)->Name() == QLatin1String("customer_id"));
    for (int i = 0; customers->Items(i); ++i)
        customers->Items(i)->SetSelected(customers->Items(i)->Name() == QLatin1String("id"));
    // The key dialog comes preset from the selected rows: OK.
    QString presetTable;
    modaldriver::OnNextModal<TfmAddForeignKey>([&](TfmAddForeignKey *f) {
        presetTable = f->cbForeignTable->currentText();
        f->frmOkCancel->buOK->click();
    });
    QString name, keyFields, refFields;
    ASSERT_TRUE(designer->WorkArea->DoCreateLink(name, orders, customers, keyFields, refFields))
        << qPrintable(m_asked.join(QLatin1Char('|')));
    EXPECT_EQ(presetTable, QStringLiteral("customers"));
    QStringList indices = serverIndices(QStringLiteral("orders"));
    ASSERT_EQ(indices.size(), 2) << qPrintable(indices.join(QLatin1Char(',')));
    indices.sort();

    // The table's window lists the server's indices on its page and in its pane.
    auto shown = [&] {
        QStringList page = table->IndicesFrame ? table->IndicesFrame->List()->ColumnTexts(0) : QStringList();
        QStringList pane = children(table->GetExplorerFolder(1));
        page.sort();
        pane.sort();
        return page == indices && pane == indices;
    };
    EXPECT_TRUE(QTest::qWaitFor(shown, 5000))
        << "page " << qPrintable(table->IndicesFrame->List()->ColumnTexts(0).join(QLatin1Char(','))) << ", pane "
        << qPrintable(children(table->GetExplorerFolder(1)).join(QLatin1Char(',')));

    // Its Foreign Keys page shows the key too.
    table->Pages->setCurrentIndex(TfmTableView::pgForeign);
    settle();
    ASSERT_TRUE(table->ForeignFrame);
    const QStringList keys = m_db.column(QStringLiteral("SELECT CONSTRAINT_NAME FROM information_schema.REFERENTIAL_CONSTRAINTS "
                                                       "WHERE CONSTRAINT_SCHEMA = DATABASE() AND TABLE_NAME = 'orders'"));
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(table->ForeignFrame->List()->ColumnTexts(0), keys);
    // The designer's box of orders draws the key as the server names it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return designer->WorkArea->FindLink(QStringLiteral("orders"), QStringLiteral("customers")); }, 5000));
}

// A key drawn onto columns an index already begins with uses that index: no question, no new
// index, every index keeps its name (the server would replace the index it made for an earlier key
// by one named after the new key). Onto columns no index begins with: the question, then one new
// index.
TEST_F(DesignerFollowsTableEditorTest, ADrawnKeyUsesTheIndexThatBeginsWithItsColumns)
{
    m_db.exec(QStringLiteral("ALTER TABLE orders ADD clerk_id INT, ADD KEY by_customer (customer_id, placed), "
                             "ADD KEY by_placed (placed, clerk_id)"));
    TfmVisualDD *designer = openDesigner();
    ASSERT_TRUE(designer);
    struct Case {
        const char *table, *column, *referenced, *referencedColumn;
        QStringList asked;
        int newIndices;
    };
    const Case cases[] = {
        // The index the server made for an earlier key of the column.
        {"employees", "manager_id", "customers", "id", {}, 0},
        // An index of two columns that begins with the key's.
        {"orders", "customer_id", "customers", "id", {}, 0},
        // The column is second in an index: no index begins with it.
        {"orders", "clerk_id", "employees", "id",
         {"Selected fields of the `orders` table are not key fields. Create new key?"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        TvQDTable *from = designer->WorkArea->FindTable(QLatin1String(c.table));
        TvQDTable *to = designer->WorkArea->FindTable(QLatin1String(c.referenced));
        ASSERT_TRUE(from && to);
        for (int i = 0; from->Items(i); ++i)
            from->Items(i)->SetSelected(from->Items(i)->Name() == QLatin1String(c.column));
        for (int i = 0; to->Items(i); ++i)
            to->Items(i)->SetSelected(to->Items(i)->Name() == QLatin1String(c.referencedColumn));
        const QStringList before = serverIndices(QLatin1String(c.table));
        const QStringList referencedBefore = serverIndices(QLatin1String(c.referenced));
        modaldriver::OnNextModal<TfmAddForeignKey>([](TfmAddForeignKey *f) { f->frmOkCancel->buOK->click(); });
        MonitorLog log;
        m_asked.clear();
        QString name, keyFields, refFields;
        ASSERT_TRUE(designer->WorkArea->DoCreateLink(name, from, to, keyFields, refFields));
        EXPECT_EQ(m_asked, c.asked);
        // A new index has no name of its own (the server names it); one declared again keeps its.
        QStringList added;
        for (const QString &sql : log.Sent())
            if (sql.contains(QLatin1String("ADD INDEX (")))
                added << sql;
        EXPECT_EQ(added.size(), c.newIndices) << qPrintable(log.Sent().join(QLatin1Char('\n')));
        // Every index keeps its name; the new one, where there is one, comes beside them.
        const QStringList after = serverIndices(QLatin1String(c.table));
        for (const QString &index : before)
            EXPECT_TRUE(after.contains(index)) << qPrintable(index) << " is gone: " << qPrintable(after.join(QLatin1Char(',')));
        EXPECT_EQ(after.size(), before.size() + c.newIndices) << qPrintable(after.join(QLatin1Char(',')));
        EXPECT_EQ(serverIndices(QLatin1String(c.referenced)), referencedBefore);
        EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = "
                                             "DATABASE() AND TABLE_NAME = '%1' AND COLUMN_NAME = '%2' AND "
                                             "REFERENCED_TABLE_NAME = '%3'")
                                  .arg(QLatin1String(c.table), QLatin1String(c.column), QLatin1String(c.referenced))),
                  QStringLiteral("1"))
            << "the key is made";
    }
}

// A link dropped in the designer reloads the open window of its table behind the designer without
// bringing it forward: the designer stays the active window, maximised as it was, and the table's
// window keeps its state.
TEST_F(DesignerFollowsTableEditorTest, DroppingALinkLeavesTheTableWindowWhereItWas)
{
    m_db.exec(QStringLiteral("ALTER TABLE orders ADD clerk_id INT, ADD CONSTRAINT fk_oc FOREIGN KEY (customer_id) "
                             "REFERENCES customers (id), ADD CONSTRAINT fk_oe FOREIGN KEY (clerk_id) REFERENCES employees (id)"));
    TfmTableView *table = openTable(QStringLiteral("orders"));
    ASSERT_TRUE(table);
    table->Pages->setCurrentIndex(TfmTableView::pgForeign);
    settle();
    ASSERT_TRUE(table->ForeignFrame);
    ASSERT_EQ(table->ForeignFrame->List()->ColumnTexts(0), (QStringList{"fk_oc", "fk_oe"}));
    // The user was on the first key there.
    table->ForeignFrame->List()->setCurrentItem(table->ForeignFrame->List()->topLevelItem(0));
    TfmVisualDD *designer = openDesigner();
    ASSERT_TRUE(designer);
    QMdiSubWindow *designerFrame = designer->MDISubWindow(), *tableFrame = table->MDISubWindow();
    ASSERT_TRUE(designerFrame && tableFrame) << "the one-main-window style";
    designerFrame->showMaximized();
    QApplication::setActiveWindow(designer->window());
    settle();
    ASSERT_TRUE(table->window()->isActiveWindow());
    ASSERT_EQ(designerFrame->mdiArea()->activeSubWindow(), designerFrame);
    const Qt::WindowStates tableState = tableFrame->windowState();

    TvQDLink *link = designer->WorkArea->FindLink(QStringLiteral("orders"), QStringLiteral("customers"));
    ASSERT_TRUE(link);
    m_asked.clear();
    link->DropObject();
    EXPECT_EQ(m_asked, QStringList{"Are you sure to drop foreign key `fk_oc` (`orders`)?"});
    // The main window is active again once the question is gone, as the window manager makes it.
    QApplication::setActiveWindow(designer->window());
    // The table's window takes the change (its list is read again) ...
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return table->ForeignFrame && table->ForeignFrame->List()->ColumnTexts(0) == QStringList{"fk_oe"}; }, 5000));
    settle();
    // ... where it stands.
    EXPECT_EQ(designerFrame->mdiArea()->activeSubWindow(), designerFrame);
    EXPECT_TRUE(designerFrame->isMaximized());
    EXPECT_EQ(tableFrame->windowState(), tableState);
}
