/*
 * Gives SQL Editor tests a ready database, helpers to drive an editor window and readers for what
 * it shows. A test calls Open for a window, Run to execute text in it, and then the static readers
 * for the message, hint or result. Open records every window it creates, and TearDown closes these
 * before it disconnects the database they work on.
 */
#pragma once

#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/CommonFuncs.h"
#include "sql/DataFm.h"
#include "sql/EditFm.h"
#include "sql/MySQLMemo.h"
#include "sql/SQLEditorF.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/sql/DataViewFixtures.h"

#include <QPlainTextEdit>
#include <QTest>

namespace sqleditorfixtures {

// A connected registration of the test server ("ed") with a table t of five rows, and SQL Editor
// windows on it that the test's end closes.
class SQLEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("ed"));
        ConfigureRegistration(database, db.name());
        // A failure here skips the test body, but TearDown still runs, which is why database is
        // assigned first.
        ASSERT_TRUE(database->Connect());
        db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"));
        db.exec(QStringLiteral("INSERT INTO t VALUES (1,'a'),(2,'b'),(3,'c'),(4,'d'),(5,'e')"));
    }
    void TearDown() override
    {
        // Open transactions end without a question.
        AppSettings().SetDisableTransactConfirm(true);
        AppSettings().SetTransactDefaultAction(tcRollback);
        // The pointers turn null when a window is destroyed, so a test may close its own windows
        // early.
        for (QPointer<TfmSQLEditor> &w : windows)
            if (w)
                w->close();
        QTest::qWait(5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        database->Disconnect();
    }

    TfmSQLEditor *Open(TMyDatabase *Database = nullptr)
    {
        auto *w = CreateForm<TfmSQLEditor>();
        w->SetDatabase(Database ? Database : database);
        w->show();
        // Shortcuts reach the active window only.
        QApplication::setActiveWindow(w);
        // A fatal check can't be used in a function that returns a value, so a window that stays
        // inactive is reported and still returned.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        windows << w;
        return w;
    }
    static void Run(TfmSQLEditor *w, const QString &Text)
    {
        w->frmEdit->SetEditorText(Text);
        w->RunQuery();
    }
    static QString Message(TfmSQLEditor *w) { return w->mmMessage->toPlainText(); }
    static QString Hint(TfmSQLEditor *w) { return w->aRunQuery->toolTip(); }
    // Tells whether the results tab is visible, not whether it is the current page.
    static bool ResultsShown(TfmSQLEditor *w) { return w->Pages->isTabVisible(w->Pages->indexOf(w->tsResults)); }
    // The first column of the shown result, row by row.
    static QStringList ResultColumn(TfmSQLEditor *w)
    {
        // Walks the live dataset and leaves its cursor at the end. A result must exist, as
        // DataFrame is used unchecked.
        QStringList out;
        DbQueryDataSet *q = w->DataFrame->Query();
        for (q->First(); !q->Eof(); q->Next())
            out << q->Field(0)->AsString();
        return out;
    }
    static QStringList Stored(TMyDatabase *Database)
    {
        QStringList names;
        GetEditorQueryNames(Database, names);
        return names;
    }
    static QString StoredText(TMyDatabase *Database, const QString &Name)
    {
        // Tells a query that was not loaded from one stored with empty text.
        QString text = QStringLiteral("<none>");
        LoadEditorQuery(Database, Name, text);
        return text;
    }

    // Members are destroyed in reverse order, so the settings scopes outlive the repository and
    // the test database.
    shellfixtures::SettingsScope settingsScope;
    dataviewfixtures::GridSettingsScope grid;
    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
    QList<QPointer<TfmSQLEditor>> windows;
};

} // namespace sqleditorfixtures
