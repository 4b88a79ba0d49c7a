// A table's window going away while a row of its Data page is edited and not posted, in the whole
// program: whoever closes it (its own close button, a rename in the explorer, Close All, a
// disconnect, the main window) asks the user first, and the server holds what the user answered;
// where nobody can be asked (the table dropped, the program ended from outside) the edit is gone.
#include "tests/app/UnpostedEditFixture.h"

#include <QToolButton>

namespace {

using namespace unpostedfixtures;

class TableWindowUnpostedEditTest : public UnpostedEditFixture
{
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

// A command given from outside the window (the explorer has the keyboard) asks about the row, and
// Cancel ("go back to it") takes the user back to the row: the window's grid has the keyboard, so
// that Ctrl+F4 typed at once asks again, where it did nothing until a cell was clicked.
TEST_F(TableWindowUnpostedEditTest, CancelGoesBackToTheRowAndCtrlF4AsksAgain)
{
    enum Way { CloseAll, Disconnect, Rename };
    const struct {
        const char *name;
        Way way;
    } cases[] = {{"Close All", CloseAll}, {"disconnect", Disconnect}, {"rename in the explorer", Rename}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<TfmTableView> w = editUnposted(QStringLiteral("77"));
        ASSERT_TRUE(w);
        QApplication::setActiveWindow(fmMain);
        m_explorer->tlObjects->setFocus();
        settle();
        ASSERT_EQ(QApplication::focusWidget(), m_explorer->tlObjects);
        m_asked.clear();
        m_answer = mrCancel;
        m_newName = QStringLiteral("orders_renamed");
        switch (c.way) {
        case CloseAll:
            WindowsManager->CloseAll();
            break;
        case Disconnect:
            EXPECT_FALSE(m_explorer->DisconnectDatabase(m_database));
            break;
        case Rename:
            m_explorer->tlObjects->setCurrentItem(tableNode(QStringLiteral("orders")));
            m_explorer->aRenameObjectExecute();
            break;
        }
        settle();
        ASSERT_EQ(m_asked.size(), 1) << m_asked.join('|').toStdString();
        ASSERT_TRUE(w && w->Frame()->isVisible());
        // The main window active again once the question went, as the window manager has it.
        QApplication::setActiveWindow(fmMain);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), w->DataFrame->dgData)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
        // Ctrl+F4 as the window system delivers it, to whatever has the keyboard.
        m_answer = mrNo;
        QTest::keyClick(fmMain->windowHandle(), Qt::Key_F4, Qt::ControlModifier);
        settleClosed();
        EXPECT_EQ(m_asked.size(), 2) << m_asked.join('|').toStdString();
        EXPECT_TRUE(w.isNull() || !w->Frame()->isVisible()) << "Ctrl+F4 closed the window";
        EXPECT_EQ(customerOfFirstOrder(), "10");
        EXPECT_TRUE(tableExists(QStringLiteral("orders")));
        // Whatever is left open goes before the next case.
        shellfixtures::CloseProgramWindows();
        settleClosed();
    }
}

// Another page of the table (a page size typed into its box, the next page's button) replaces the
// rows the grid shows: a row edited and not posted is asked about first, and Cancel keeps the page,
// the page size and the edit.
TEST_F(TableWindowUnpostedEditTest, AnotherPageAsksBeforeTheRowsGo)
{
    enum Way { PageSize, NextPage };
    struct Case {
        const char *name;
        Way way;
        int answer;
        bool posted;
    } cases[] = {
        {"page size, Yes", PageSize, mrYes, true},   {"page size, No", PageSize, mrNo, false},
        {"page size, Cancel", PageSize, mrCancel, false}, {"next page, Yes", NextPage, mrYes, true},
        {"next page, No", NextPage, mrNo, false},    {"next page, Cancel", NextPage, mrCancel, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_db.exec(QStringLiteral("UPDATE orders SET customer_id = 10 WHERE id = 1"));
        QPointer<TfmTableView> w = editUnposted(QStringLiteral("77"));
        ASSERT_TRUE(w);
        TDataFrame *f = w->DataFrame;
        if (c.way == NextPage) {
            // One row a page, so that there is a next one; the edit is made again on that page.
            m_answer = mrNo;
            f->edLimit->setText(QStringLiteral("1"));
            f->ApplyLimitEdit();
            settle();
            ASSERT_TRUE(f->sbNext->isEnabled());
            ASSERT_TRUE(typeUnposted(f, w->Frame()->window(), QStringLiteral("77")));
        }
        const QString limit = f->edLimit->text();
        MonitorLog monitor;
        m_asked.clear();
        m_answer = c.answer;
        if (c.way == PageSize) {
            // A click into the box ends the cell's edit; the typed size and Enter apply it.
            QTest::mouseClick(f->edLimit, Qt::LeftButton);
            settle();
            f->edLimit->selectAll();
            QTest::keyClicks(f->edLimit, QStringLiteral("5"));
            QTest::keyClick(f->edLimit, Qt::Key_Return);
        } else {
            QTest::mouseClick(f->sbNext, Qt::LeftButton);
        }
        settle();

        // What the user was told, and what went to the server.
        ASSERT_EQ(m_asked.size(), 1) << m_asked.join('|').toStdString();
        EXPECT_TRUE(isPostQuestion(m_asked[0]) && m_asked[0].contains(QLatin1String("orders"))) << m_asked[0].toStdString();
        const QStringList sent = monitor.Sent();
        EXPECT_EQ(std::any_of(sent.begin(), sent.end(),
                              [](const QString &Sql) { return Sql.startsWith(QLatin1String("UPDATE")); }),
                  c.posted)
            << sent.join('\n').toStdString();
        if (c.answer == mrCancel) {
            EXPECT_EQ(f->edLimit->text(), limit) << "the page size as it was";
            EXPECT_EQ(heldEdit(w), "77");
            EXPECT_TRUE(f->HasUnpostedEdit());
            EXPECT_EQ(f->Query()->FieldByName(QStringLiteral("id")).AsString(), "1") << "the same page";
        } else {
            EXPECT_FALSE(f->HasUnpostedEdit());
            if (c.way == PageSize) {
                EXPECT_EQ(f->edLimit->text(), "5");
            } else {
                EXPECT_EQ(f->Query()->FieldByName(QStringLiteral("id")).AsString(), "2") << "the next page";
            }
        }
        // The window goes (a row still in edit dropped), its transaction committed: the server's row.
        m_answer = mrNo;
        w->Frame()->close();
        settleClosed();
        EXPECT_TRUE(w.isNull() || !w->Frame()->isVisible());
        EXPECT_EQ(customerOfFirstOrder(), c.posted ? "77" : "10");
    }
}
