// A table's window going away while a row of its Data page is edited and not posted, in the whole
// program: whoever closes it (its own close button, a rename in the explorer, Close All, a
// disconnect, the main window) asks the user first, and the server holds what the user answered;
// where nobody can be asked (the table dropped, the program ended from outside) the edit is gone.
#include "app/ProgramParts.h"
#include "editors/TblViewF.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/classes/PageControl.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbTableModel.h"
#include "shell/AppStart.h"
#include "shell/DBDependF.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"
#include "shell/WindowsManager.h"
#include "sql/DataFm.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ProgramFixtures.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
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

class TableWindowUnpostedEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        m_db.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, note VARCHAR(20)) ENGINE=InnoDB"));
        m_db.exec(QStringLiteral("INSERT INTO orders VALUES (1, 10, 'first'), (2, 20, 'second')"));
        shellfixtures::PrepareProgramStart(m_languages.path());
        InstallProgramParts();
        m_database = shellfixtures::StartProgramConnectedTo(m_db.name());
        ASSERT_TRUE(m_database);
        m_explorer = TfmDBExplorer::Instance();
        settle();
        // Every modal window that comes up is noted and answered: the question with m_answer, the
        // rename's input box with m_newName.
        QObject::connect(&m_modal, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (qobject_cast<TMessageForm *>(dialog)) {
                const auto *label = dialog->findChild<QLabel *>(QStringLiteral("Message"));
                m_asked << (label ? label->text() : QString());
                dialog->done(m_answer);
            } else if (dialog->objectName() == QLatin1String("InputQuery")) {
                dialog->findChild<QLineEdit *>(QStringLiteral("Edit"))->setText(m_newName);
                dialog->done(mrOk);
            } else {
                m_asked << dialog->windowTitle();
                dialog->reject();
            }
        });
        m_modal.start(10);
    }

    void TearDown() override
    {
        // Whatever a case left in edit goes without a question.
        m_answer = mrNo;
        shellfixtures::CloseProgramWindows();
        m_modal.stop();
        shellfixtures::EndProgram();
    }

    TExplorerNode *tableNode(const QString &Name) const
    {
        TExplorerNode *group = m_explorer->FindGroupNode(m_database, otTable);
        if (group)
            group->setExpanded(true);
        for (int i = 0; group && i < group->childCount(); ++i)
            if (group->Child(i)->Caption() == Name)
                return group->Child(i);
        return nullptr;
    }

    // The table's window from the explorer, its Data page, and the first row's customer_id typed
    // over in the cell's editor (F2), not posted: the window.
    TfmTableView *editUnposted(const QString &Typed)
    {
        TExplorerNode *node = tableNode(QStringLiteral("orders"));
        if (!node) {
            ADD_FAILURE() << "no node of orders";
            return nullptr;
        }
        m_explorer->tlObjects->setCurrentItem(node);
        m_explorer->OpenObjectEditor(node);
        auto *w = dynamic_cast<TfmTableView *>(FindObjectWindow(QStringLiteral("orders"), otTable, m_database));
        if (!w || !QTest::qWaitForWindowExposed(w->Frame())) {
            ADD_FAILURE() << "the table's window did not come";
            return nullptr;
        }
        w->Pages->setCurrentIndex(TfmTableView::pgData);
        settle();
        TDataFrame *f = w->DataFrame;
        if (!f || !f->IsDataActive()) {
            ADD_FAILURE() << "no data page";
            return nullptr;
        }
        QApplication::setActiveWindow(w->Frame()->window());
        f->dgData->setFocus();
        f->dgData->setCurrentIndex(f->DS->index(0, 1));
        QTest::keyClick(f->dgData, Qt::Key_F2);
        settle();
        auto *editor = qobject_cast<QLineEdit *>(f->dgData->indexWidget(f->DS->index(0, 1)));
        if (!editor) {
            ADD_FAILURE() << "no cell editor";
            return nullptr;
        }
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, Typed);
        settle();
        EXPECT_TRUE(f->HasUnpostedEdit());
        return w;
    }

    QString customerOfFirstOrder(const QString &Table = QStringLiteral("orders"))
    {
        return m_db.scalar(QStringLiteral("SELECT customer_id FROM `%1` WHERE id = 1").arg(Table));
    }
    bool tableExists(const QString &Name) { return m_db.scalar(QStringLiteral("SHOW TABLES LIKE '%1'").arg(Name)) == Name; }

    // The edit as the window still holds it: the cell editor's text, else the row's value.
    static QString heldEdit(TfmTableView *w)
    {
        TDataFrame *f = w->DataFrame;
        if (!f)
            return QString();
        if (auto *editor = qobject_cast<QLineEdit *>(f->dgData->indexWidget(f->DS->index(0, 1))))
            return editor->text();
        DbQueryDataSet *q = f->Query();
        return q->IsEditing() ? q->FieldByName(QStringLiteral("customer_id")).AsString() : QString();
    }

    QTemporaryDir m_languages;
    tidewell::test::TestDatabase m_db;
    TfmDBExplorer *m_explorer = nullptr;
    TMyDatabase *m_database = nullptr;
    QTimer m_modal;
    QStringList m_asked;
    int m_answer = mrCancel;
    QString m_newName;
};

} // namespace

// Closed by its close button or by renaming the table in the explorer, for each answer: the
// question, then what the server holds and whether the window, the edit and the name stay.
TEST_F(TableWindowUnpostedEditTest, ClosingAsksAndTheServerHoldsWhatTheUserAnswered)
{
    enum Way { CloseButton, Rename };
    struct Case {
        const char *name;
        Way way;
        int answer;
        const char *stored; // customer_id of order 1 on the server, committed
        bool staysOpen;
    } cases[] = {
        {"close button, Yes", CloseButton, mrYes, "77", false},
        {"close button, No", CloseButton, mrNo, "10", false},
        {"close button, Cancel", CloseButton, mrCancel, "10", true},
        {"rename, Yes", Rename, mrYes, "77", false},
        {"rename, No", Rename, mrNo, "10", false},
        {"rename, Cancel", Rename, mrCancel, "10", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_db.exec(QStringLiteral("UPDATE orders SET customer_id = 10 WHERE id = 1"));
        QPointer<TfmTableView> w = editUnposted(QStringLiteral("77"));
        ASSERT_TRUE(w);
        EXPECT_EQ(customerOfFirstOrder(), "10") << "nothing reached the server while typing";
        m_asked.clear();
        m_answer = c.answer;
        m_newName = QStringLiteral("orders_renamed");
        if (c.way == CloseButton) {
            // The cell's editor still open with the typed text.
            w->Frame()->close();
        } else {
            // Going to the explorer ends the cell's edit: the row is in edit, not posted.
            m_explorer->tlObjects->setFocus();
            settle();
            ASSERT_TRUE(w->DataFrame->Query()->IsEditing());
            ASSERT_EQ(heldEdit(w), "77");
            m_explorer->tlObjects->setCurrentItem(tableNode(QStringLiteral("orders")));
            m_explorer->aRenameObjectExecute();
        }
        settle();
        QTest::qWait(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();

        ASSERT_EQ(m_asked.size(), 1) << m_asked.join('|').toStdString();
        EXPECT_TRUE(m_asked[0].contains(QStringLiteral("orders")) && m_asked[0].contains(QStringLiteral("not posted")))
            << m_asked[0].toStdString();
        const bool renamed = c.way == Rename && !c.staysOpen;
        EXPECT_EQ(tableExists(QStringLiteral("orders_renamed")), renamed);
        EXPECT_EQ(tableExists(QStringLiteral("orders")), !renamed);
        EXPECT_EQ(customerOfFirstOrder(renamed ? QStringLiteral("orders_renamed") : QStringLiteral("orders")),
                  QLatin1String(c.stored));
        if (renamed)
            EXPECT_EQ(tableNode(QStringLiteral("orders_renamed")) != nullptr, true) << "the node has the new name";
        EXPECT_EQ(!w.isNull() && w->Frame()->isVisible(), c.staysOpen);
        if (c.staysOpen) {
            ASSERT_TRUE(w);
            EXPECT_EQ(heldEdit(w), "77") << "the edit is there to go on with";
            EXPECT_TRUE(w->DataFrame->HasUnpostedEdit());
            EXPECT_EQ(FindObjectWindow(QStringLiteral("orders"), otTable, m_database), w.data());
            ASSERT_NE(tableNode(QStringLiteral("orders")), nullptr) << "the node keeps the table's name";
            // Closed again and answered No: the window goes, the server's row as it was.
            m_answer = mrNo;
            w->Frame()->close();
            settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(w.isNull() || !w->Frame()->isVisible());
            EXPECT_EQ(customerOfFirstOrder(), "10");
        }
        if (renamed) {
            // Back, through the explorer again, for the next case.
            m_newName = QStringLiteral("orders");
            m_explorer->tlObjects->setCurrentItem(tableNode(QStringLiteral("orders_renamed")));
            m_explorer->aRenameObjectExecute();
            settle();
            ASSERT_TRUE(tableExists(QStringLiteral("orders")));
        }
    }
}

// The other ways the window goes: each asks the same question (and a Cancel keeps the window, the
// edit and what depends on it: the connection, the program), or, where no one can be asked, drops
// the edit. Never is the edit posted without the user's Yes.
TEST_F(TableWindowUnpostedEditTest, EveryOtherWayOfClosingAsksOrDropsTheEdit)
{
    enum Way { CloseAll, Disconnect, MainWindow, EndedFromOutside, Drop };
    struct Case {
        const char *name;
        Way way;
        int answer;
        bool asked;
        const char *stored;
        bool staysOpen;
    } cases[] = {
        {"Close All, Cancel", CloseAll, mrCancel, true, "10", true},
        {"Close All, No", CloseAll, mrNo, true, "10", false},
        {"disconnect, Cancel", Disconnect, mrCancel, true, "10", true},
        {"disconnect, Yes", Disconnect, mrYes, true, "77", false},
        {"main window, Cancel", MainWindow, mrCancel, true, "10", true},
        {"ended from outside", EndedFromOutside, mrYes, false, "10", false},
        {"table dropped", Drop, mrYes, false, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_db.exec(QStringLiteral("UPDATE orders SET customer_id = 10 WHERE id = 1"));
        QPointer<TfmTableView> w = editUnposted(QStringLiteral("77"));
        ASSERT_TRUE(w);
        m_asked.clear();
        m_answer = c.answer;
        switch (c.way) {
        case CloseAll:
            WindowsManager->CloseAll();
            break;
        case Disconnect:
            EXPECT_EQ(m_explorer->DisconnectDatabase(m_database), !c.staysOpen);
            EXPECT_EQ(m_database->GetConnected(), c.staysOpen);
            break;
        case MainWindow:
            EXPECT_FALSE(fmMain->close());
            EXPECT_TRUE(fmMain->isVisible());
            EXPECT_TRUE(m_database->GetConnected());
            break;
        case EndedFromOutside:
            // As at the end of the program: the windows are freed, nothing is asked.
            delete w.data();
            break;
        case Drop:
            m_explorer->DropObjectNode(tableNode(QStringLiteral("orders")), false);
            break;
        }
        settle();
        QTest::qWait(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();

        EXPECT_EQ(m_asked.size(), c.asked ? 1 : 0) << m_asked.join('|').toStdString();
        if (c.asked && !m_asked.isEmpty())
            EXPECT_TRUE(m_asked[0].contains(QStringLiteral("not posted"))) << m_asked[0].toStdString();
        if (c.stored)
            EXPECT_EQ(customerOfFirstOrder(), QLatin1String(c.stored));
        else
            EXPECT_FALSE(tableExists(QStringLiteral("orders")));
        EXPECT_EQ(!w.isNull() && w->Frame()->isVisible(), c.staysOpen);
        if (c.staysOpen && w) {
            EXPECT_EQ(heldEdit(w), "77");
            EXPECT_GE(WindowsManager->IndexOf(w), 0) << "still in the window list";
            m_answer = mrNo;
            w->Frame()->close();
            settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(customerOfFirstOrder(), "10");
        }
        if (!m_database->GetConnected()) {
            ASSERT_TRUE(m_explorer->ConnectDatabase(m_database));
            settle();
            // The desktop the connection restores (the table's window among it) is not this test's.
            m_answer = mrNo;
            shellfixtures::CloseProgramWindows();
        }
    }
}
