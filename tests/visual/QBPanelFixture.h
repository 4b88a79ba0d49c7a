/*
 * Runs each test against a query builder window whose table columns come from the server. The
 * suite sets up one database with tables t and u; each test object then opens its own connection,
 * installs a callback that looks up columns, and shows the window. Tests add table boxes, switch
 * pages and reach the panels through typed accessors. A column drag takes two calls in order:
 * startFieldDrag leaves the left button pressed, and dropOn releases it.
 */
#pragma once

// A query builder on tables of the sandbox server, shown offscreen, for tests of the pages below
// its work area.
#include "tests/support/TestSupport.h"
#include "tests/support/DbTestSupport.h"

#include "tests/kit/ErrorBoxCapture.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/classes/PageControl.h"
#include "visual/querybuilder/QBCriteriaPanel.h"
#include "visual/querybuilder/QBOrderPanel.h"
#include "visual/querybuilder/QBSelectPanel.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <optional>

class QBPanelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        db = new tidewell::test::TestDatabase;
        db->exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, amount FLOAT, name VARCHAR(20), Cost INT, "
                                "city VARCHAR(20))"));
        db->exec(QStringLiteral("CREATE TABLE u (t_id INT, rate DOUBLE, label VARCHAR(20))"));
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }

    QBPanelTest()
    {
        tidewell::test::ConfigureConnection(connection, db->name());
        connection.Connect();
        // LIMIT 0 yields the column list without any rows. A query that fails to open leaves
        // DataSet untouched.
        b.OnGetTableFields = [this](const QString &Table, std::optional<TQBColumns> &DataSet,
                                    std::optional<TQBColumns> &) {
            DbQuery q(&connection.Session(), DbQuery::ErrorMode::Quiet);
            if (q.Open(QStringLiteral("SELECT * FROM `%1` LIMIT 0").arg(Table)))
                DataSet = QBColumnsOf(q);
        };
        b.Loaded();
        b.resize(1000, 700);
        b.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&b));
        // Focus moves only inside the active window.
        b.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&b));
        errorBox.emplace(errors);
    }
    // Ends the capture while errors, the builder and the connection still exist, because members
    // are destroyed only after this body.
    ~QBPanelTest() override { errorBox.reset(); }

    TQBWorkArea *area() const { return b.WorkArea(); }
    TQBTable *box(const QString &Name) const { return area()->FindTable(Name); }
    // Table must exist on the server: *columns needs a value, and the callback sets one only when
    // its SELECT opens.
    TQBTable *add(const QString &Table)
    {
        std::optional<TQBColumns> columns;
        std::optional<TQBColumns> params;
        b.OnGetTableFields(Table, columns, params);
        return area()->AddTable(Table, QString(), &*columns);
    }
    // The statement on one line.
    QString sql() const { return b.GetSQL().simplified(); }
    void page(int Index)
    {
        b.PageCtrl()->setCurrentIndex(Index);
        QApplication::processEvents();
    }
    // The WHERE and HAVING panels share a base class, so the dynamic_cast proves only that base,
    // and the index, 0 or 2, tells them apart. A panel of another kind gives null.
    TQBWherePanel *where() const { return static_cast<TQBWherePanel *>(dynamic_cast<TQBCriterionPanel *>(b.Panel(0))); }
    TQBSelectPanel *selection() const { return dynamic_cast<TQBSelectPanel *>(b.Panel(1)); }
    TQBHavingPanel *having() const { return static_cast<TQBHavingPanel *>(dynamic_cast<TQBCriterionPanel *>(b.Panel(2))); }
    TQBOrderPanel *order() const { return dynamic_cast<TQBOrderPanel *>(b.Panel(3)); }

    // Presses on a box's line and moves until the work area's column drag has begun; the drag then
    // follows the mouse moves sent to the work area's viewport.
    void startFieldDrag(TQBTable *Box, const QString &Line)
    {
        QWidget *vp = area()->viewport();
        const QRect r = Box->LineRect(Box->IndexOfLine(Box->FindLine(Line)));
        const QPoint from(r.left() + Box->RowHeight() + 15, r.center().y());
        QTest::mouseMove(vp, from);
        QTest::mouseClick(vp, Qt::LeftButton, {}, from);
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, from + QPoint(20, 0));
        QTest::mouseMove(vp, from + QPoint(40, 0));
        // ASSERT_TRUE returns from this helper only; the calling test runs on after a failure.
        ASSERT_TRUE(area()->FieldDragging());
    }
    // Moves the running column drag to P of Target and releases it there.
    void dropOn(QWidget *Target, const QPoint &P)
    {
        QWidget *vp = area()->viewport();
        // P goes from Target to the screen and then to the viewport, so the result may be negative
        // or lie outside the viewport, which still receives the events.
        const QPoint at = vp->mapFromGlobal(Target->mapToGlobal(P));
        QTest::mouseMove(vp, at + QPoint(0, 2));
        QTest::mouseMove(vp, at);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
    }

    static tidewell::test::TestDatabase *db;
    // Declared before b, so it outlives the builder whose callback queries it.
    DbConnection connection;
    TMySQLQueryBuilder b;
    QStringList errors;
    std::optional<kitfixtures::ErrorBoxCapture> errorBox;
};

inline tidewell::test::TestDatabase *QBPanelTest::db = nullptr;
