/*
 * Drives real table editor windows against a database on a live server and checks both what a
 * window shows and what the server then holds. The fixture registers and connects the database,
 * opens editors by table name and hands explorer notices back to the open editors, so a change
 * made in a page refreshes it through the notice path. Tests create their tables through `db`,
 * outside the editor's own session, then open a window, switch pages, act by key, click or action,
 * and compare. A message box double has to exist before the step that raises the box. Two plain
 * tests cover the helper that finds keys shared by several commands; a fixture test then applies
 * that helper to whole windows.
 */
#include "editors/TableEditorOpeners.h"
#include "editors/TableListFrames.h"
#include "editors/TblViewF.h"
#include "editors/UDFViewF.h"
#include "platform/classes/PageControl.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLRepository.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "platform/classes/StatusBar.h"
#include "platform/db/DbField.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "shell/CommonFuncs.h"
#include "shell/WindowsManager.h"
#include "sql/DDLFm.h"
#include "sql/DataFm.h"
#include "sql/SQLEditorF.h"
#include "sql/SQLMonF.h"
#include "sql/SQLScriptF.h"
#include "tests/editors/MessageBoxes.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/sql/DataViewFixtures.h"
#include "tests/support/ShortcutDoubles.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTableView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A connected database "tv" with tables made by each test, the table editors opened on it, the
// explorer's change notices handed to the open editors, and errors of commands collected.
class TableEditorTest : public ::testing::Test
{
protected:
    // The openers are copied before a test can replace any of them, and TearDown puts the copy
    // back. If the connection fails, the fatal assertion ends SetUp, and gtest skips the test body
    // but still runs TearDown.
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        savedOpeners = TableEditorOpeners();
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("tv"));
        ConfigureRegistration(database, db.name());
        ASSERT_TRUE(database->Connect());
        SetRegisteredDatabases(repository.Databases());
        // A notice is recorded as name/type/kind, for example "t/1/4", and then passed to the
        // windows opened through Open. A window that has been deleted reads as null in its
        // QPointer and is skipped.
        SetExplorerSyncHandler([this](const QString &Name, int Type, int Kind) {
            notices << QStringLiteral("%1/%2/%3").arg(Name).arg(Type).arg(Kind);
            for (QPointer<TfmTableView> &w : windows)
                if (w)
                    w->ObjectChanged(Name, Type, Kind);
        });
        // An Exception carries its text as a QString; other exceptions give theirs as UTF-8 bytes.
        // Errors that end up here raise no message box, so a test has to look in `errors` for
        // them.
        SetApplicationExceptionHandler([this](const std::exception &E) {
            const auto *e = dynamic_cast<const Exception *>(&E);
            errors << (e ? e->Message() : QString::fromUtf8(E.what()));
        });
        // With this confirmation on, a drop asks one question first. A test that wants no question
        // clears the set.
        AppSettings().SetConfirmations({OptTypes::encDropObject});
    }
    void TearDown() override
    {
        // The windows are deleted directly instead of being closed, while the database is still
        // connected and the handlers are still set. Deleting a null pointer does nothing, so
        // windows that are already gone need no check.
        for (QPointer<TfmTableView> &w : windows)
            delete w.data();
        // Queued events run first, then the objects released with deleteLater are destroyed. Both
        // have to happen before the handlers and the connection below are taken away.
        QTest::qWait(5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both handlers capture the fixture, so they must be cleared before it is destroyed.
        SetExplorerSyncHandler({});
        SetApplicationExceptionHandler({});
        SetRegisteredDatabases(nullptr);
        TableEditorOpeners() = savedOpeners;
        database->Disconnect();
    }

    // Returns null when no editor was opened, so callers check the result before using it.
    TfmTableView *Open(const QString &Table)
    {
        // Tests create and alter tables through `db`, which the model does not see, so its table
        // list is fetched again before the name is looked up.
        database->GetTables(true);
        TfmTableView *w = OpenTableEditor(Table, database);
        if (!w)
            return nullptr;
        // Being in this list is what gives a window its notices and its deletion in TearDown.
        windows << w;
        QApplication::setActiveWindow(w);
        // Shortcuts work only in the active window, so the key tests depend on this wait. It is an
        // EXPECT because a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    static QStringList Column(const TTableListFrame *Frame, int C) { return Frame->List()->ColumnTexts(C); }
    // Makes the first row whose column 0 equals Name the current one. A missing name fails the
    // test, but the assertion leaves just this helper, and the caller goes on with the focus
    // unchanged.
    static void Focus(TTableListFrame *Frame, const QString &Name)
    {
        const int at = int(Frame->List()->ColumnTexts(0).indexOf(Name));
        ASSERT_GE(at, 0) << Name.toStdString();
        Frame->List()->setCurrentItem(Frame->List()->topLevelItem(at));
    }
    // The key goes to the list widget inside the frame, where the focus would be for a user.
    static void Key(TTableListFrame *Frame, Qt::Key K, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QTest::keyClick(Frame->List(), K, Mods);
    }

    // Members are destroyed in reverse order: the repository goes before the test database, and
    // the settings scopes go last.
    shellfixtures::SettingsScope settingsScope;
    dataviewfixtures::GridSettingsScope grid;
    tidewell::test::TestDatabase db;
    TMyRepository repository;
    // Comes from the repository and is not deleted by the fixture.
    TMyDatabase *database = nullptr;
    TqdWindowsManager manager;
    TTableEditorOpeners savedOpeners;
    // Guarded pointers, because several tests close or delete a window before TearDown walks this
    // list.
    QList<QPointer<TfmTableView>> windows;
    QStringList notices;
    QStringList errors;
};

TEST_F(TableEditorTest, EachPageIsBuiltWhenActiveAndTheOneLeftIsFreed)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB COMMENT='about t'");
    db.exec("INSERT INTO t VALUES (1, 'a'), (2, 'b')");
    db.exec("CREATE VIEW t_view AS SELECT id FROM t");
    TfmTableView *w = Open("t");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->bcbObject->Items(), QStringList{"t"}) << "a view is no table to switch to";
    EXPECT_EQ(w->Pages->currentIndex(), TfmTableView::pgFields);
    ASSERT_TRUE(w->FieldsFrame);
    EXPECT_EQ(w->windowTitle(), "Table - [t] - [tv]");
    // A guarded pointer to the frame itself, since the window's member alone could be cleared
    // while the frame lived on.
    QPointer<TFieldsFrame> fields = w->FieldsFrame;

    w->Pages->setCurrentIndex(TfmTableView::pgIndices);
    EXPECT_TRUE(w->IndicesFrame);
    // The member must be null as soon as the page is left, while the frame object is required to
    // be gone only after the event loop has run. Code that keeps a frame pointer across a page
    // change would therefore dangle.
    EXPECT_FALSE(w->FieldsFrame);
    QTest::qWait(1);
    EXPECT_TRUE(fields.isNull());
    EXPECT_EQ(Column(w->IndicesFrame, 0), QStringList{"PRIMARY"});

    w->Pages->setCurrentIndex(TfmTableView::pgData);
    ASSERT_TRUE(w->DataFrame);
    EXPECT_FALSE(w->IndicesFrame);
    EXPECT_EQ(w->DataFrame->Query()->RecordCount(), 2);

    w->Pages->setCurrentIndex(TfmTableView::pgDescription);
    EXPECT_FALSE(w->DataFrame);
    EXPECT_EQ(w->mmDesc->toPlainText(), "about t");
    // Loading the stored comment into the box must not count as an edit, or leaving an untouched
    // page would look like unsaved work.
    EXPECT_TRUE(w->DescriptionSaved());

    w->Pages->setCurrentIndex(TfmTableView::pgDDL);
    ASSERT_TRUE(w->DDLFrame);
    EXPECT_FALSE(w->FieldsFrame || w->IndicesFrame || w->ForeignFrame || w->DataFrame);

    // The explorer pane: the table with its columns and indices.
    ASSERT_EQ(w->tlExplorer->TopCount(), 1);
    // The root has two folders: 0 holds the columns, here id and v, and 1 holds the indices. Other
    // tests reach nodes by the same positions.
    TExplorerNode *root = w->tlExplorer->Top(0);
    EXPECT_EQ(root->Caption(), "t");
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->Child(0)->childCount(), 2);
    EXPECT_EQ(root->Child(1)->Child(0)->Caption(), "PRIMARY");

    // A second open brings the same window forward; a name the database lacks opens nothing.
    EXPECT_EQ(OpenTableEditor("t", database), w);
    EXPECT_EQ(OpenTableEditor("missing", database), nullptr);
    EXPECT_EQ(OpenTableEditor("t_view", database), nullptr);
}

// The Indices page says which keys are hash indices (a MEMORY table's, a long unique key's), which
// keep no order whatever the server lists as their collation.
TEST_F(TableEditorTest, IndicesPageShowsAHashKey)
{
    db.exec("CREATE TABLE hm (id INT, v VARCHAR(10), b INT, PRIMARY KEY (id) USING HASH, KEY kh (v), KEY kb (b) USING BTREE) "
            "ENGINE=MEMORY");
    // A unique key over a whole BLOB, given without a prefix length, is one that MariaDB keeps as
    // a hash even in an InnoDB table. The primary key of the same table stays ordered, so one page
    // shows both kinds.
    db.exec("CREATE TABLE hl (id INT PRIMARY KEY, doc BLOB, UNIQUE KEY ub (doc)) ENGINE=InnoDB");
    const struct {
        const char *table;
        QStringList names, order;
    } cases[] = {
        {"hm", {"PRIMARY", "kh", "kb"}, {"Hash", "Hash", "Ascending"}},
        {"hl", {"PRIMARY", "ub"}, {"Ascending", "Hash"}},
    };
    for (const auto &c : cases) {
        TfmTableView *w = Open(QLatin1String(c.table));
        ASSERT_TRUE(w) << c.table;
        w->Pages->setCurrentIndex(TfmTableView::pgIndices);
        ASSERT_TRUE(w->IndicesFrame);
        EXPECT_EQ(Column(w->IndicesFrame, 0), c.names) << c.table;
        // Column 4 holds the order. In hm the two hash keys read "Hash" and only the BTREE key kb
        // reads "Ascending".
        EXPECT_EQ(Column(w->IndicesFrame, 4), c.order) << c.table;
    }
}

TEST_F(TableEditorTest, ErrorsOpeningTheDataAndDescriptionPagesAreShown)
{
    db.exec("CREATE TABLE t (id INT)");
    TfmTableView *w = Open("t");
    ASSERT_TRUE(w);
    // The table goes behind the editor's back: an empty grid would read as an empty table.
    db.exec("DROP TABLE t");
    {
        // The page switch itself reads the rows and raises the box, so the double is set up first.
        // The server's own message has to reach the user.
        MessageBoxes boxes(mrOk);
        w->Pages->setCurrentIndex(TfmTableView::pgData);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains("doesn't exist")) << boxes.texts[0].toStdString();
    }
    // Nor can the description be read once the database is gone.
    db.exec(QStringLiteral("DROP DATABASE `%1`").arg(db.name()));
    {
        MessageBoxes boxes(mrOk);
        w->Pages->setCurrentIndex(TfmTableView::pgDescription);
        EXPECT_EQ(boxes.texts.size(), 1);
    }
}

TEST_F(TableEditorTest, FieldsRowsShowTypesDefaultsAndKeyStates)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, code VARCHAR(8) NOT NULL UNIQUE, n VARCHAR(5) NULL DEFAULT NULL, "
            "e VARCHAR(5) NOT NULL DEFAULT '', d DECIMAL(8,2) DEFAULT 1.50)");
    TfmTableView *w = Open("t");
    ASSERT_TRUE(w && w->FieldsFrame);
    TFieldsFrame *f = w->FieldsFrame;
    EXPECT_EQ(Column(f, 0), (QStringList{"id", "code", "n", "e", "d"}));
    EXPECT_EQ(Column(f, 1), (QStringList{"INTEGER", "VARCHAR", "VARCHAR", "VARCHAR", "DECIMAL"}));
    EXPECT_EQ(Column(f, 4), (QStringList{"Not Null", "Not Null", "", "Not Null", ""}));
    // NULL as the default reads "Null"; an empty default stays empty.
    EXPECT_EQ(Column(f, 5), (QStringList{"", "", "Null", "", "1.50"}));
    // Row 4 is d DECIMAL(8,2): column 2 takes the length 8 and column 3 the scale 2, while the
    // type column has just "DECIMAL".
    EXPECT_EQ(f->List()->topLevelItem(4)->text(2), "8");
    EXPECT_EQ(f->List()->topLevelItem(4)->text(3), "2");
    QList<int> states;
    for (int i = 0; i < f->List()->topLevelItemCount(); ++i)
        states << f->List()->topLevelItem(i)->data(0, ROW_STATE_IMAGE_ROLE).toInt();
    // id is the primary key and code has a unique key; the other three columns are in no key. The
    // state is read from an item role, not from a cell's text.
    EXPECT_EQ(states, (QList<int>{STATE_PRIMARY_KEY, STATE_UNIQUE, STATE_PLAIN, STATE_PLAIN, STATE_PLAIN}));

    // A header click sorts by that column, numbers as numbers.
    emit f->List()->header()->sectionClicked(0);
    // Before the click the rows were in table order: id, code, n, e, d.
    EXPECT_EQ(Column(f, 0), (QStringList{"code", "d", "e", "id", "n"}));
}

TEST_F(TableEditorTest, TypesAreShownAsTheServerHasThem)
{
    db.exec("CREATE TABLE t (b BIT(8), u BIGINT UNSIGNED, z INT(5) UNSIGNED ZEROFILL, e ENUM('a','B'), "
            "s SET('x','Y z','it''s'), i INET6)");
    TfmTableView *w = Open("t");
    ASSERT_TRUE(w && w->FieldsFrame);
    // The type column shows the type with its attributes but without lengths or value lists:
    // BIT(8) reads "BIT" here, and its 8 stands in column 2.
    EXPECT_EQ(Column(w->FieldsFrame, 1),
              (QStringList{"BIT", "BIGINT UNSIGNED", "INTEGER UNSIGNED ZEROFILL", "ENUM", "SET", "INET6"}));
    EXPECT_EQ(w->FieldsFrame->List()->topLevelItem(0)->text(2), "8");
    TTableList *list = w->FieldsFrame->List();
    // The column must be at least as wide as its longest text, or the attributes at the end would
    // be cut off.
    EXPECT_GE(list->columnWidth(1), list->fontMetrics().horizontalAdvance(QStringLiteral("INTEGER UNSIGNED ZEROFILL")));

    // The object explorer beside the grid: each column's type text, its values as they are.
    TExplorerNode *fields = w->GetExplorerFolder(0);
    ASSERT_TRUE(fields);
    QStringList details;
    for (int i = 0; i < fields->childCount(); ++i) {
        bool bold = false;
        QString suffix;
        // The drawing hook is called directly for each node, so its suffix text can be compared
        // without painting.
        w->tlExplorerCustomDrawCell(static_cast<TExplorerNode *>(fields->child(i)), bold, suffix);
        details << suffix;
    }
    // Here the lengths and values do appear. BIGINT was declared without a width, and the server
    // reports it as BIGINT(20). The doubled quote in 'it''s' stays as it is written in SQL.
    EXPECT_EQ(details, (QStringList{"[BIT(8)]", "[BIGINT(20) UNSIGNED]", "[INT(5) UNSIGNED ZEROFILL]", "[ENUM('a','B')]",
                                    "[SET('x','Y z','it''s')]", "[INET6]"}));
}

// An action of Owner with a key in a context.
QAction *KeyAction(QWidget *Owner, const char *Name, const QKeySequence &Key, Qt::ShortcutContext Context)
{
    auto *a = new QAction(Owner);
    a->setObjectName(QString::fromLatin1(Name));
    a->setShortcut(Key);
    a->setShortcutContext(Context);
    Owner->addAction(a);
    return a;
}

TEST(ShortcutDoubles, AKeyOfTwoCommandsInOneScopeIsADouble)
{
    QWidget window;
    auto *frame = new QWidget(&window);
    auto *other = new QWidget(&window);
    // The context of this key covers the window's children, so it reaches into `frame`, where
    // aReplace uses the same key.
    KeyAction(&window, "aDelete", QKeySequence(Qt::CTRL | Qt::Key_R), Qt::WidgetWithChildrenShortcut);
    KeyAction(frame, "aReplace", QKeySequence(Qt::CTRL | Qt::Key_R), Qt::WidgetWithChildrenShortcut);
    // The same key in two frames side by side: only the focused one's works.
    KeyAction(frame, "aFind", QKeySequence(Qt::CTRL | Qt::Key_F), Qt::WidgetWithChildrenShortcut);
    KeyAction(other, "aFindToo", QKeySequence(Qt::CTRL | Qt::Key_F), Qt::WidgetWithChildrenShortcut);
    // A window-wide key meets every other in the window.
    KeyAction(other, "aRun", QKeySequence(Qt::Key_F9), Qt::WindowShortcut);
    // Even a key limited to its own widget clashes here, because aRun answers in the whole window,
    // including when `frame` has the focus.
    KeyAction(frame, "aRunToo", QKeySequence(Qt::Key_F9), Qt::WidgetShortcut);
    // A double is reported as the key followed by the names of its commands. Ctrl+F is absent
    // because neither of its two frames contains the other.
    EXPECT_EQ(tidewell::test::DoubleShortcuts(&window), (QStringList{"Ctrl+R: aDelete, aReplace", "F9: aRun, aRunToo"}));
}

// A menu item that runs another window's command is that command; so is the like-named command of
// a window inside another (the nearest one runs); an application-wide key of another shown window
// meets every key of this one.
TEST(ShortcutDoubles, ABoundItemAndANearerWindowsLikeNamedCommandAreOneCommand)
{
    QWidget window;
    // A child widget plays the inner window. Both widgets get an aLocalize on the same key, and
    // the matching names make them count as one command.
    auto *inner = new QWidget(&window);
    KeyAction(&window, "aLocalize", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), Qt::WidgetWithChildrenShortcut);
    KeyAction(inner, "aLocalize", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), Qt::WidgetWithChildrenShortcut);
    auto *bars = new TBarManager(&window, QStringLiteral("bm"));
    TBarButton *bound = bars->AddButton(QStringLiteral("bbConnect"), QStringLiteral("Connect"));
    bound->SetShortCut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    // The bound button and the action share Ctrl+Shift+C and count as one command. bbOther below
    // has the key of aOther but is bound to nothing and has another name, so that pair is a
    // double.
    bound->BindCommand(KeyAction(inner, "aConnect", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), Qt::WidgetWithChildrenShortcut));
    TBarButton *other = bars->AddButton(QStringLiteral("bbOther"), QStringLiteral("Other"));
    other->SetShortCut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
    KeyAction(inner, "aOther", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), Qt::WidgetWithChildrenShortcut);
    KeyAction(inner, "aMine", QKeySequence(Qt::Key_F12), Qt::WidgetWithChildrenShortcut);
    QWidget elsewhere;
    KeyAction(&elsewhere, "aShow", QKeySequence(Qt::Key_F12), Qt::ApplicationShortcut);
    EXPECT_EQ(tidewell::test::DoubleShortcuts(&window), QStringList{"Ctrl+Shift+X: aOther, bbOther"}) << "a hidden window's keys are not live";
    // Showing the second window is the only change between the two checks, and it alone adds the
    // F12 entry.
    elsewhere.show();
    EXPECT_EQ(tidewell::test::DoubleShortcuts(&window), (QStringList{"Ctrl+Shift+X: aOther, bbOther", "F12: aMine, aShow"}));
}

// Each window of the SQL tools and object editors: a key runs one command wherever the focus is.
TEST_F(TableEditorTest, EveryKeyRunsOneCommandInEachWindow)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20), data BLOB) ENGINE=InnoDB");
    // No message box double is in place in this test, so the transaction confirmation is switched
    // off and a default action is set before windows with a session are closed.
    AppSettings().SetDisableTransactConfirm(true);
    AppSettings().SetTransactDefaultAction(tcRollback);
    // The fatal assertion leaves just this lambda, so a null window is reported and the test goes
    // on. That is why `table` is asserted separately before it is used.
    const auto check = [](QWidget *Window, const char *Name) {
        ASSERT_NE(Window, nullptr) << Name;
        EXPECT_EQ(tidewell::test::DoubleShortcuts(Window), QStringList()) << Name;
    };
    auto *editor = CreateForm<TfmSQLEditor>();
    // With this attribute, close() also schedules the deletion of the editor. The script window
    // below is deleted by hand instead.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->SetDatabase(database);
    editor->show();
    check(editor, "SQL Editor");
    editor->close();
    TfmSQLScript *script = ShowSQLScriptFile(QString(), false);
    check(script, "SQL Script");
    // Marked as saved so that nothing counts as pending when the window goes.
    script->SetSaved(true);
    delete script;
    check(ShowSQLMonitor(&DbMonitor::Instance()), "SQL Monitor");
    FreeSQLMonitor();
    TfmTableView *table = Open("t");
    ASSERT_NE(table, nullptr);
    // Each page builds its frame when it is shown.
    for (int page = TfmTableView::pgFields; page <= TfmTableView::pgDDL; ++page) {
        SCOPED_TRACE(page);
        table->Pages->setCurrentIndex(page);
        check(table, "Table Editor");
    }
    std::unique_ptr<TfmUDFView> function(OpenNewUDFEditor(database));
    check(function.get(), "Function Editor");
    // Carries out the deletion that closing the SQL editor only scheduled, while this test is
    // still running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TableEditorTest, PopupStatesAndCopyNames)
{
    db.exec("CREATE TABLE one (only_col INT)");
    db.exec("CREATE TABLE two (`a``b` INT, id INT, KEY k (id))");
    TfmTableView *w = Open("one");
    ASSERT_TRUE(w);
    Focus(w->FieldsFrame, "only_col");
    // The popup is not opened: its update step is called directly, and it sets the captions and
    // the enabled states for the focused row.
    w->FieldsFrame->UpdatePopup();
    EXPECT_FALSE(w->FieldsFrame->miDrop->isEnabled());
    EXPECT_EQ(w->FieldsFrame->miDrop->text(), "Drop Field only_col");
    // The dialogs are not installed: their commands stay off.
    EXPECT_FALSE(w->FieldsFrame->miNew->isEnabled());
    EXPECT_FALSE(w->FieldsFrame->miEdit->isEnabled());
    // Nor does Del drop the last column.
    MessageBoxes boxes;
    // The key must obey the same rule as the menu item. An empty box list shows that the refusal
    // comes before the question.
    Key(w->FieldsFrame, Qt::Key_Delete);
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(db.column("SHOW COLUMNS FROM one"), QStringList{"only_col"});

    // The explorer pane offers no Delete for the only column, but does for an index.
    TExplorerNode *column = w->tlExplorer->Top(0)->Child(0)->Child(0);
    w->tlExplorer->FocusNode(column);
    w->ExplorerPopupPopup();
    EXPECT_FALSE(w->miDelete->isEnabled());

    TfmTableView *w2 = Open("two");
    ASSERT_TRUE(w2);
    // Child(1) is the indices folder, so this focuses index k. Its table has two columns, but for
    // an index that plays no part.
    w2->tlExplorer->FocusNode(w2->tlExplorer->Top(0)->Child(1)->Child(0));
    w2->ExplorerPopupPopup();
    EXPECT_TRUE(w2->miDelete->isEnabled());
    EXPECT_EQ(w2->miDelete->text(), "&Drop Index 'k'");

    w2->FieldsFrame->CopyNames();
    // The column is named a`b: names are quoted with backticks, and a backtick inside a name is
    // doubled. A CR LF follows every name, the last one included.
    EXPECT_EQ(QApplication::clipboard()->text(), "`a``b`\r\n`id`\r\n");
    Focus(w2->FieldsFrame, "id");
    w2->FieldsFrame->UpdatePopup();
    // With two columns in the table, one of them may be dropped.
    EXPECT_TRUE(w2->FieldsFrame->miDrop->isEnabled());
}

TEST_F(TableEditorTest, InstalledDialogsAreCalledWithTheFocusedItem)
{
    db.exec("CREATE TABLE t (a INT, b INT, c INT)");
    QStringList calls;
    // The return value says whether the table was changed, and that decides if a notice is sent.
    // These two therefore cover both outcomes.
    TableEditorOpeners().AddTableField = [&](const QString &T, TMyDatabase *, int Pos) {
        calls << QStringLiteral("add %1 %2").arg(T).arg(Pos);
        return true;
    };
    TableEditorOpeners().EditTableField = [&](const QString &T, const QString &F, TMyDatabase *) {
        calls << QStringLiteral("edit %1 %2").arg(T, F);
        return false;
    };
    TfmTableView *w = Open("t");
    ASSERT_TRUE(w);
    Focus(w->FieldsFrame, "c");
    // The frame is read from the window again for each key, because a notice from the previous key
    // may have rebuilt the page.
    Key(w->FieldsFrame, Qt::Key_Insert);
    Key(w->FieldsFrame, Qt::Key_Insert, Qt::ControlModifier);
    Key(w->FieldsFrame, Qt::Key_Return);
    // Insert passes -1, which is no position, and Ctrl+Insert passes the row in focus: c is row 2
    // of a, b, c. The focus on c therefore has to survive the notice sent after the first
    // addition.
    EXPECT_EQ(calls, (QStringList{"add t -1", "add t 2", "edit t c"}));
    // Additions tell the explorer; an edit that changed nothing does not.
    EXPECT_EQ(notices, (QStringList{"t/1/4", "t/1/4"}));
}

TEST_F(TableEditorTest, DropsGoThroughTheModelAndTellTheExplorer)
{
    // Both tables are InnoDB because the foreign key between them has to be enforced by the
    // server.
    db.exec("CREATE TABLE p (id INT PRIMARY KEY) ENGINE=InnoDB");
    db.exec("CREATE TABLE c (id INT PRIMARY KEY, extra INT, pid INT, note INT, KEY kn (note), "
            "CONSTRAINT fk_p FOREIGN KEY (pid) REFERENCES p (id)) ENGINE=InnoDB");
    TfmTableView *w = Open("c");
    ASSERT_TRUE(w);

    struct Case {
        const char *name;
        int page;
        QString item, statement;
        QString notice;
    };
    // The last part of the notice tells what changed: 4 for columns, 3 for indices and 7 for
    // foreign keys, as the table of cases pairs them.
    const Case cases[] = {
        {"a column", TfmTableView::pgFields, "extra", "ALTER TABLE `c` DROP COLUMN `extra`", "c/1/4"},
        {"an index", TfmTableView::pgIndices, "kn", "ALTER TABLE `c` DROP INDEX `kn`", "c/1/3"},
        {"a foreign key", TfmTableView::pgForeign, "fk_p", "ALTER TABLE `c` DROP FOREIGN KEY `fk_p`", "c/1/7"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        w->Pages->setCurrentIndex(k.page);
        // The casts give the three branches one common type; pointers to different frame classes
        // could not be mixed in the conditional.
        TTableListFrame *frame = k.page == TfmTableView::pgFields    ? static_cast<TTableListFrame *>(w->FieldsFrame)
                                 : k.page == TfmTableView::pgIndices ? static_cast<TTableListFrame *>(w->IndicesFrame)
                                                                     : w->ForeignFrame;
        ASSERT_TRUE(frame);
        Focus(frame, k.item);
        // The notices are cleared and the log is started after the page switch, so both hold what
        // the drop alone produces.
        notices.clear();
        MonitorLog log;
        MessageBoxes boxes(mrYes);
        Key(frame, Qt::Key_Delete);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith("Are you sure to drop ")) << boxes.texts[0].toStdString();
        EXPECT_TRUE(boxes.texts[0].contains(k.item));
        EXPECT_TRUE(log.Sent().join("\n").contains(k.statement)) << log.Sent().join("\n").toStdString();
        EXPECT_EQ(notices, QStringList{k.notice});
        // The notice rebuilt the page: the frame of the active page lists what the server holds.
        TTableListFrame *now = k.page == TfmTableView::pgFields    ? static_cast<TTableListFrame *>(w->FieldsFrame)
                               : k.page == TfmTableView::pgIndices ? static_cast<TTableListFrame *>(w->IndicesFrame)
                                                                   : w->ForeignFrame;
        EXPECT_FALSE(Column(now, 0).contains(k.item));
    }
    // Only extra is gone. Dropping the index kn leaves its column note, and dropping fk_p leaves
    // pid.
    EXPECT_EQ(db.column("SHOW COLUMNS FROM c"), (QStringList{"id", "pid", "note"}));

    // The server refuses to drop a column a key needs: the error is shown and no notice goes.
    db.exec("ALTER TABLE c ADD CONSTRAINT fk_p2 FOREIGN KEY (pid) REFERENCES p (id)");
    w->Pages->setCurrentIndex(TfmTableView::pgFields);
    // The key added above makes pid undroppable again, since fk_p was already dropped in the loop.
    Focus(w->FieldsFrame, "pid");
    notices.clear();
    errors.clear();
    {
        MessageBoxes boxes(mrYes);
        Key(w->FieldsFrame, Qt::Key_Delete);
    }
    // The refusal arrives through the application's exception handler, so it is found in `errors`.
    // The one box of this step is the confirmation, which was answered with Yes.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("foreign key")) << errors[0].toStdString();
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(db.column("SHOW COLUMNS FROM c"), (QStringList{"id", "pid", "note"}));

    // Answering No drops nothing; with the confirmation off nothing is asked.
    {
        MessageBoxes boxes(mrNo);
        Focus(w->FieldsFrame, "note");
        Key(w->FieldsFrame, Qt::Key_Delete);
        EXPECT_EQ(boxes.texts.size(), 1);
    }
    EXPECT_EQ(db.column("SHOW COLUMNS FROM c"), (QStringList{"id", "pid", "note"}));
    AppSettings().SetConfirmations({});
    {
        // The double would answer No. That the column is dropped all the same shows that the
        // question was not asked.
        MessageBoxes boxes(mrNo);
        Focus(w->FieldsFrame, "note");
        Key(w->FieldsFrame, Qt::Key_Delete);
        EXPECT_TRUE(boxes.texts.isEmpty());
    }
    EXPECT_EQ(db.column("SHOW COLUMNS FROM c"), (QStringList{"id", "pid"}));
}

TEST_F(TableEditorTest, ForeignKeysPageOnlyForInnoDBAndShownAfterProperties)
{
    db.exec("CREATE TABLE m (id INT PRIMARY KEY) ENGINE=MyISAM");
    // Takes the place of the properties dialog but really changes the engine, so the window has to
    // read the new engine from the server to show the tab.
    TableEditorOpeners().EditTableProperties = [this](const QString &T, TMyDatabase *) {
        db.exec(QStringLiteral("ALTER TABLE `%1` ENGINE=InnoDB").arg(T));
        return true;
    };
    TfmTableView *w = Open("m");
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->Pages->isTabVisible(TfmTableView::pgForeign));
    // An action's enabled state is set by this update. Without the call the next check could read
    // an outdated state.
    w->ObjectActions()->UpdateActions();
    ASSERT_TRUE(w->aProps->isEnabled());
    w->aProps->trigger();
    EXPECT_TRUE(w->Pages->isTabVisible(TfmTableView::pgForeign));
    EXPECT_TRUE(w->Pages->isTabVisible(TfmTableView::pgDescription));
}

TEST_F(TableEditorTest, DescriptionWithQuoteAndLineBreakRoundTripsAndARefusalStaysUnsaved)
{
    db.exec("CREATE TABLE t (id INT)");
    TfmTableView *w = Open("t");
    ASSERT_TRUE(w);
    w->Pages->setCurrentIndex(TfmTableView::pgDescription);
    // Each of these characters can break a statement or be altered in it: both kinds of quotes,
    // the line break and the backslash.
    const QString text = "it's \"quoted\"\nsecond line \\ end";
    w->mmDesc->setPlainText(text);
    EXPECT_FALSE(w->DescriptionSaved());
    w->ObjectActions()->UpdateActions();
    EXPECT_TRUE(w->aSaveDesc->isEnabled());
    QTest::keyClick(w->mmDesc, Qt::Key_F2);
    EXPECT_TRUE(w->DescriptionSaved());
    // The value is read through the test's own session, so it proves what was stored and not what
    // the editor remembers.
    EXPECT_EQ(db.scalar("SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                        "AND TABLE_NAME = 't'"),
              text);
    EXPECT_EQ(w->mmDesc->toPlainText(), text);

    // Over the server's limit: refused, shown, still unsaved; shortened, F2 saves it.
    w->mmDesc->setPlainText(QString(2100, 'x'));
    {
        // The text of 2100 characters is over the 2048 that the server allows for a table comment;
        // the 2000 used afterwards are within it.
        MessageBoxes boxes(mrOk);
        QTest::keyClick(w->mmDesc, Qt::Key_F2);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains("too long")) << boxes.texts[0].toStdString();
    }
    EXPECT_FALSE(w->DescriptionSaved());
    // A refused save must leave the typed text in place, so that the user can shorten it.
    EXPECT_EQ(w->mmDesc->toPlainText(), QString(2100, 'x'));
    w->mmDesc->setPlainText(QString(2000, 'x'));
    // The box took the activation; F2 is the window's key.
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w->mmDesc, Qt::Key_F2);
    EXPECT_TRUE(w->DescriptionSaved()) << errors.join("|").toStdString();
    EXPECT_EQ(db.scalar("SELECT LENGTH(TABLE_COMMENT) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                        "AND TABLE_NAME = 't'"),
              "2000");
}

TEST_F(TableEditorTest, EscapeStopsALongFetchAndTabClicksMeanwhileDoNothing)
{
    db.exec("CREATE TABLE big (id INT PRIMARY KEY, name VARCHAR(40)) ENGINE=InnoDB");
    // seq_1_to_200000 is a virtual table of MariaDB's Sequence engine that yields the numbers 1 to
    // 200000, so one statement fills the table.
    db.exec("INSERT INTO big SELECT seq, CONCAT('row ', seq) FROM seq_1_to_200000");
    AppSettings().SetSelectAll(true);
    TfmTableView *w = Open("big");
    ASSERT_TRUE(w);
    bool sawFetching = false;
    int pageDuringFetch = -1;
    // Armed before the page switch, because setCurrentIndex returns only when the fetch has ended.
    // The timer fires from the events handled while rows arrive, which is what `sawFetching`
    // confirms. Giving `w` as the context drops the call if the window dies first.
    QTimer::singleShot(0, w, [w, &sawFetching, &pageDuringFetch] {
        sawFetching = w->DataFrame && w->DataFrame->Fetching();
        // A click on the DDL tab while rows arrive.
        QTabBar *bar = w->Pages->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(TfmTableView::pgDDL).center());
        pageDuringFetch = w->Pages->currentIndex();
        // Escape is posted, not sent, so it is handled after this callback has returned to the
        // running fetch. The event queue takes ownership of the event.
        QCoreApplication::postEvent(w->DataFrame->dgData, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    w->Pages->setCurrentIndex(TfmTableView::pgData);
    EXPECT_TRUE(sawFetching);
    EXPECT_EQ(pageDuringFetch, TfmTableView::pgData);
    EXPECT_EQ(w->Pages->currentIndex(), TfmTableView::pgData);
    ASSERT_TRUE(w->DataFrame);
    // Some rows but not all of them: the fetch was stopped partway, and the rows that had arrived
    // stay.
    EXPECT_GT(w->DataFrame->FetchedCount(), 0);
    EXPECT_LT(w->DataFrame->FetchedCount(), 200000);
    // Once the fetch is over the tabs answer again.
    QTabBar *bar = w->Pages->tabBar();
    // The same click that was ignored during the fetch now changes the page, so the block ends
    // with the fetch.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(TfmTableView::pgDDL).center());
    EXPECT_EQ(w->Pages->currentIndex(), TfmTableView::pgDDL);
}

TEST_F(TableEditorTest, ClosingKeepsWhatTheUserTyped)
{
    // (what is pending) x (server accepts, server refuses) -> what the server holds, window open.
    // A session the server ended has nothing more to commit: what it lost is told, the window goes.
    enum Pending { Posted, InEdit, Description, Nothing };
    // `expectedValue` is what column v of row 1 holds on the server after the close, and
    // `staysOpen` says whether the window must survive it.
    struct Case {
        const char *name;
        Pending pending;
        bool refused;
        QString expectedValue;
        bool staysOpen;
    };
    const Case cases[] = {
        {"posted row, accepted", Posted, false, "new", false},
        {"posted row, session lost", Posted, true, "old", false},
        {"row in edit, accepted", InEdit, false, "new", false},
        {"row in edit, duplicate key", InEdit, true, "old", true},
        {"description, accepted", Description, false, "old", false},
        {"description, too long", Description, true, "old", true},
        {"nothing", Nothing, false, "old", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("DROP TABLE IF EXISTS t");
        db.exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB");
        db.exec("INSERT INTO t VALUES (1, 'old'), (2, 'two')");
        // Guarded, because closing may delete the window and the checks below have to notice that.
        QPointer<TfmTableView> w = Open("t");
        ASSERT_TRUE(w);
        QString comment;
        if (c.pending == Posted || c.pending == InEdit) {
            w->Pages->setCurrentIndex(TfmTableView::pgData);
            DbQueryDataSet *q = w->DataFrame->Query();
            q->First();
            ASSERT_TRUE(q->Edit());
            // Row 1 is in edit and row 2 exists, so giving the id the value 2 makes the post fail
            // with a duplicate key.
            if (c.pending == InEdit && c.refused)
                q->FieldByName("id").SetAsString("2");
            q->FieldByName("v").SetAsString("new");
            // A posted row has reached the server but is not yet committed. Ending its session
            // makes the server roll it back, which is why that case expects "old".
            if (c.pending == Posted) {
                ASSERT_TRUE(q->Post());
                if (c.refused)
                    db.exec(QStringLiteral("KILL CONNECTION %1").arg(w->DataFrame->Transact()->ThreadId()));
            }
        } else if (c.pending == Description) {
            w->Pages->setCurrentIndex(TfmTableView::pgDescription);
            // 2100 characters are more than the server accepts in a table comment, while "typed"
            // is stored.
            comment = c.refused ? QString(2100, 'd') : QStringLiteral("typed");
            w->mmDesc->setPlainText(comment);
            // The user went on to another page before closing.
            w->Pages->setCurrentIndex(TfmTableView::pgFields);
        }
        // A row in edit is posted on the user's Yes to the question that comes first.
        MessageBoxes boxes(c.pending == InEdit ? mrYes : mrOk);
        // The text of the description is kept although its page is no longer shown, and the close
        // still has to save it.
        w->close();
        QTest::qWait(5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The window counts as open only if it still exists and is visible, because a closed one
        // may be either deleted or just hidden.
        EXPECT_EQ(!w.isNull() && w->isVisible(), c.staysOpen);
        // One box for the question about a row in edit and one for a refusal: a duplicate key
        // gives 1 + 1 = 2, a lost session or a long description 0 + 1 = 1, and an accepted post of
        // a row in edit 1 + 0 = 1.
        EXPECT_EQ(boxes.texts.size(), (c.pending == InEdit ? 1 : 0) + (c.refused ? 1 : 0)) << boxes.texts.join("|").toStdString();
        if (c.pending == InEdit && !boxes.texts.isEmpty())
            EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("not posted"))) << boxes.texts[0].toStdString();
        EXPECT_EQ(db.scalar("SELECT v FROM t WHERE id = 1"), c.expectedValue);
        const QString stored = db.scalar("SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE "
                                         "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 't'");
        // The table is made anew for each case, so its comment is empty unless a typed description
        // was accepted.
        EXPECT_EQ(stored, c.pending == Description && !c.refused ? comment : QString());
        if (c.staysOpen && w) {
            // The edits are still there to mend.
            if (c.pending == Description)
                EXPECT_EQ(w->mmDesc->toPlainText(), comment);
            if (c.pending == InEdit)
                EXPECT_TRUE(w->DataFrame->Query()->IsEditing());
            // The row is cancelled and the description marked as saved, so nothing is pending any
            // more and the second close must succeed.
            if (w->DataFrame && w->DataFrame->Query()->IsEditing())
                w->DataFrame->Query()->Cancel();
            w->SetDescriptionSaved(true);
            w->close();
            QTest::qWait(5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(w.isNull() || !w->isVisible());
        }
        // Removes a window that was hidden but not deleted, so the next case opens a new one on
        // its own table.
        delete w.data();
    }
}

TEST_F(TableEditorTest, LeavingTheDataPageAndLoadDataCommitTheViewsEdits)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB");
    db.exec("INSERT INTO t VALUES (1, 'old')");
    QString seenByLoad;
    ShellOpeners().ShowLoadDataWizard = [this, &seenByLoad](TMyDatabase *, const QString &) {
        // What another session (the load's) sees when the wizard runs.
        seenByLoad = db.scalar("SELECT v FROM t WHERE id = 1");
    };
    TfmTableView *w = Open("t");
    ASSERT_TRUE(w);
    w->Pages->setCurrentIndex(TfmTableView::pgData);
    DbQueryDataSet *q = w->DataFrame->Query();
    ASSERT_TRUE(q->Edit());
    q->FieldByName("v").SetAsString("loaded");
    // Posted in the view's session but not committed, so another session still sees "old" until
    // the load action commits it.
    ASSERT_TRUE(q->Post());
    w->ObjectActions()->UpdateActions();
    ASSERT_TRUE(w->aLoadData->isEnabled());
    w->aLoadData->trigger();
    EXPECT_EQ(seenByLoad, "loaded");

    // The dataset is fetched from the frame again and not reused, since the load may have replaced
    // it.
    q = w->DataFrame->Query();
    ASSERT_TRUE(q->Edit());
    q->FieldByName("v").SetAsString("left");
    // The row is still in edit, so leaving the page has to post it as well as commit it.
    w->Pages->setCurrentIndex(TfmTableView::pgFields);
    EXPECT_EQ(db.scalar("SELECT v FROM t WHERE id = 1"), "left");

    // The explorer's data command opens the Data page and runs the command there.
    InstallTableEditor();
    seenByLoad.clear();
    // The editor of t is already open, on the fields page, and is the one expected to act. Action
    // 3 leads to the load wizard, as the value in `seenByLoad` shows.
    ShellOpeners().ExecuteTableDataAction("t", database, 3);
    EXPECT_EQ(w->Pages->currentIndex(), TfmTableView::pgData);
    EXPECT_EQ(seenByLoad, "left");
    // These openers are global and TearDown restores only the table editor's own set. The wizard
    // function also refers to a local variable, so it must not outlive the test.
    ShellOpeners().ShowLoadDataWizard = nullptr;
    ShellOpeners().OpenTableEditor = nullptr;
    ShellOpeners().ExecuteTableDataAction = nullptr;
}

// Leaving the Data page by a click on another tab posts its changed row and commits it, and the
// window's status bar says so until the next page change; a row put into edit and left unchanged
// says nothing. A post the server refuses is shown and keeps the Data page with the row in edit.
TEST_F(TableEditorTest, LeavingTheDataPageSaysThatItsRowWasPosted)
{
    // The unique key on v lets the last part force a refusal by giving row 1 the value of row 2.
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10) UNIQUE) ENGINE=InnoDB");
    db.exec("INSERT INTO t VALUES (1, 'one'), (2, 'two')");
    TfmTableView *w = Open("t");
    ASSERT_TRUE(w);
    QTabBar *tabs = w->Pages->tabBar();
    // Goes through the tab bar with a real click, so the path of a user leaving a page is tested
    // and not a call to setCurrentIndex.
    const auto clickTab = [tabs](int Page) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(Page).center()); };
    clickTab(TfmTableView::pgData);
    ASSERT_TRUE(w->DataFrame);
    EXPECT_FALSE(w->stStatus->isVisible());
    DbQueryDataSet *q = w->DataFrame->Query();
    ASSERT_TRUE(q->Edit());
    q->FieldByName("v").SetAsString("left");
    clickTab(TfmTableView::pgFields);
    EXPECT_EQ(w->Pages->currentIndex(), TfmTableView::pgFields);
    EXPECT_EQ(db.scalar("SELECT v FROM t WHERE id = 1"), "left");
    EXPECT_TRUE(w->stStatus->isVisible());
    EXPECT_EQ(w->stStatus->PanelText(0), "The row in edit on the Data page was posted and committed.");
    clickTab(TfmTableView::pgIndices);
    EXPECT_FALSE(w->stStatus->isVisible());

    clickTab(TfmTableView::pgData);
    // Each return to the page builds a new frame, so the earlier dataset pointer must not be used
    // again.
    q = w->DataFrame->Query();
    ASSERT_TRUE(q->Edit());
    clickTab(TfmTableView::pgDDL);
    EXPECT_FALSE(w->stStatus->isVisible()) << "nothing was changed";

    clickTab(TfmTableView::pgData);
    q = w->DataFrame->Query();
    ASSERT_TRUE(q->Edit());
    q->FieldByName("v").SetAsString("two");
    {
        MessageBoxes boxes(mrOk);
        clickTab(TfmTableView::pgFields);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains("Duplicate entry")) << boxes.texts[0].toStdString();
    }
    // The tab that was clicked must not win: the page, the row in edit and the typed value all
    // stay, and the server keeps "left".
    EXPECT_EQ(w->Pages->currentIndex(), TfmTableView::pgData);
    ASSERT_TRUE(w->DataFrame);
    EXPECT_TRUE(w->DataFrame->Query()->IsEditing());
    EXPECT_EQ(w->DataFrame->Query()->FieldByName("v").AsString(), "two");
    EXPECT_FALSE(w->stStatus->isVisible());
    EXPECT_EQ(db.scalar("SELECT v FROM t WHERE id = 1"), "left");
    // Leaves no row in edit behind for the deletion of the window in TearDown.
    w->DataFrame->Query()->Cancel();
}

TEST_F(TableEditorTest, StoredPageFollowsOpenFieldsTab)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
    // Closed on a page, reopened (the engine changed meanwhile or not) -> the page it opens on.
    struct Case {
        const char *name;
        bool fieldsFirst;
        int closedOn;
        const char *engineAfter;
        int opensOn;
    };
    const Case cases[] = {
        {"fields first", true, TfmTableView::pgDDL, nullptr, TfmTableView::pgFields},
        {"stored page", false, TfmTableView::pgDDL, nullptr, TfmTableView::pgDDL},
        {"stored foreign keys", false, TfmTableView::pgForeign, nullptr, TfmTableView::pgForeign},
        {"stored page now hidden: the last visible", false, TfmTableView::pgForeign, "MyISAM", TfmTableView::pgDDL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the foreign keys page available again at the start of each case, whatever engine
        // the previous one left.
        db.exec("ALTER TABLE t ENGINE=InnoDB");
        AppSettings().SetOpenFieldsTab(c.fieldsFirst);
        QPointer<TfmTableView> w = Open("t");
        ASSERT_TRUE(w);
        w->Pages->setCurrentIndex(c.closedOn);
        // Guards the case itself: if the page could not be shown, the window would be closed on
        // another one and the check after reopening would prove nothing.
        ASSERT_EQ(w->Pages->currentIndex(), c.closedOn);
        w->close();
        QTest::qWait(5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete w.data();
        // The engine is changed between the two windows, so only the reopened one can learn of it.
        if (c.engineAfter)
            db.exec(QStringLiteral("ALTER TABLE t ENGINE=%1").arg(c.engineAfter));
        TfmTableView *again = Open("t");
        ASSERT_TRUE(again);
        EXPECT_EQ(again->Pages->currentIndex(), c.opensOn);
        // Selecting the tab is not enough; the frame of the page must have been built as well.
        const bool built = c.opensOn == TfmTableView::pgFields    ? bool(again->FieldsFrame)
                           : c.opensOn == TfmTableView::pgForeign ? bool(again->ForeignFrame)
                                                                  : bool(again->DDLFrame);
        EXPECT_TRUE(built);
        // An editor left open would be brought forward by the next case instead of being opened on
        // the stored page.
        delete again;
    }
}

TEST_F(TableEditorTest, SwitchingTablesSavesTheTypedDescriptionToItsOwnTable)
{
    db.exec("CREATE TABLE t (id INT)");
    db.exec("CREATE TABLE u (id INT) COMMENT='about u'");
    TfmTableView *w = Open("t");
    ASSERT_TRUE(w);
    w->Pages->setCurrentIndex(TfmTableView::pgDescription);
    w->mmDesc->setPlainText("about t");
    // The description of t is unsaved at this moment, so the switch has to save it under the old
    // name before it loads the one of u.
    w->bcbObject->SetItemIndex(int(w->bcbObject->Items().indexOf("u")));
    EXPECT_EQ(w->GetObjectName(), "u");
    EXPECT_EQ(w->mmDesc->toPlainText(), "about u");
    // Sorted by table name, so t comes first. Text saved to the wrong table would show up as
    // "about t" in the second place.
    EXPECT_EQ(db.column("SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                        "ORDER BY TABLE_NAME"),
              (QStringList{"about t", "about u"}));
}

TEST_F(TableEditorTest, SwitchingToADatabaseWithoutTablesKeepsThePreviousOne)
{
    db.exec("CREATE TABLE t (id INT)");
    tidewell::test::TestDatabase empty;
    TMyDatabase *other = repository.AddDatabase();
    other->SetAlias(QStringLiteral("empty"));
    ConfigureRegistration(other, empty.name());
    ASSERT_TRUE(other->Connect());
    other->GetTables(true);
    TfmTableView *w = Open("t");
    ASSERT_TRUE(w);
    MessageBoxes boxes(mrOk);
    // The window takes the new database only if it has tables. After the message the database, the
    // table and the title are all as before.
    w->SetDatabase(other);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], "The database has no tables. Previous database will be applied!");
    EXPECT_EQ(w->GetDatabase(), database);
    EXPECT_EQ(w->windowTitle(), "Table - [t] - [tv]");
    // TearDown disconnects only the fixture's database, and `empty` ends with this test, so the
    // second connection is closed here.
    other->Disconnect();
}

} // namespace

