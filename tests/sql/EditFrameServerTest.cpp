// The SQL editor frame against the test server: drops from an explorer tree, object-name links,
// code completion as typed, and the DDL page.
#include "kit/SoUtils.h"
#include "model/MySQLMeta.h"
#include "model/MySQLRepository.h"
#include "platform/bars/ActionList.h"
#include "shell/ExplorerDrag.h"
#include "shell/GlobalDm.h"
#include "shell/MySQLSyn.h"
#include "sql/DDLFm.h"
#include "sql/EditFm.h"
#include "sql/InsightList.h"
#include "sql/MySQLMemo.h"
#include "sql/SynLexers.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/sql/MemoFixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace shellfixtures;
using B = QsciScintillaBase;

namespace {

// Drives a real editor frame against a live MySQL test database. SetUp creates three tables,
// connects one registered database through a fresh global module, and shows the frame in an active
// window. The tests then send keys, drags and actions to the memo, and read the result from the
// editor text or from the completion list. That list is reached through global accessors rather
// than through the frame, so it is shared between tests, as are the frame hooks, and TearDown has
// to put both back.
class EditFrameServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearProductKey();
        // MySQL reads a doubled backquote inside a quoted name as one, so this column is called
        // odd`name. The list shows it that way, while inserted SQL must double the backquote
        // again.
        db.exec(QStringLiteral("CREATE TABLE orders (Id INT PRIMARY KEY, total DECIMAL(9,2), `odd``name` INT)"));
        db.exec(QStringLiteral("CREATE TABLE customers (cid INT, name VARCHAR(20))"));
        // The name shares "sel" with the keyword SELECT, so three typed letters match both and a
        // fourth, "e", leaves only the keyword. It is also the only table here starting with "s".
        db.exec(QStringLiteral("CREATE TABLE selva (s INT)"));
        scope.settings.Preferences.Editor.QuickCode.CodeCompletion = true;
        scope.settings.Preferences.Editor.QuickCode.CodeDelay = 30;
        // Affects keywords and functions only: "select" is inserted as SELECT, while a column such
        // as Id keeps its case.
        scope.settings.Preferences.Editor.QuickCode.CodeCase = eccUpper;
        module = std::make_unique<TdmGlobal>();
        database = module->Repository->AddDatabase();
        database->SetAlias(QStringLiteral("sql"));
        ConfigureRegistration(database, db.name());
        database->UseQuotes = true;
        // A fatal failure in SetUp skips the test body, but TearDown still runs, so TearDown must
        // cope with a window that was never made.
        ASSERT_TRUE(database->Connect());
        database->GetTables(true);
        module->SetCurrentDatabase(database);

        window = std::make_unique<QWidget>();
        window->resize(640, 360);
        // The fixture keeps only a plain pointer and never deletes the frame itself. It must not
        // be used once TearDown has reset the window.
        frame = new TEditFrame(window.get());
        frame->setGeometry(0, 0, 640, 360);
        frame->SetDatabase(database);
        window->show();
        window->activateWindow();
        // Keyboard focus is given only inside an active window, and several tests check that the
        // memo still has it, so focus is set after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        memo()->setFocus();
    }
    void TearDown() override
    {
        // The list may not exist if the test never asked for completion, hence the null check.
        // Hiding it keeps a list left open by one test from being seen as shown by the next.
        if (TInsightListF *list = ExistingInsightList())
            list->hide();
        // The frame still refers to a database that came from the module's repository, so the
        // window goes first and the module after it.
        window.reset();
        module.reset();
        // The hooks outlive a test. One test installs a lambda that captures a local variable by
        // reference, which must not be called after that test has returned.
        EditFrameHooks() = TEditFrameHooks();
        ClearProductKey();
    }

    TMySQLMemo *memo() const { return frame->smmEdit; }
    TInsightListF *list() const { return InsightListF(); }
    // False both when no list object exists yet and when it is hidden, so it can be called before
    // any completion request.
    bool ListShown() const { return ExistingInsightList() && ExistingInsightList()->isVisible(); }
    QStringList Entries() const
    {
        QStringList out;
        for (int i = 0; i < list()->ListBox->count(); ++i)
            out << list()->ListBox->item(i)->text();
        return out;
    }
    // Row i here belongs to row i of Entries().
    QList<int> Kinds() const
    {
        QList<int> out;
        for (int i = 0; i < list()->ListBox->count(); ++i)
            out << list()->GetItemKind(i);
        return out;
    }
    void Type(const QString &Text) { QTest::keyClicks(memo(), Text); }
    // Lets the posted requests run.
    static void Settle() { QTest::qWait(5); }

    // Drops Data at the end of the text.
    void DropAtEnd(QMimeData *Data)
    {
        // The text length is also the position just after the last character, which is where the
        // caret would stand at the end.
        const long pos = memo()->SendScintilla(B::SCI_GETLENGTH);
        // Scintilla takes the position in the second argument; the first is unused. The small
        // offsets move the point off the edge of the line, so that it falls within the last line
        // and just past its text.
        const QPoint at(int(memo()->SendScintilla(B::SCI_POINTXFROMPOSITION, 0ul, pos)) + 1,
                        int(memo()->SendScintilla(B::SCI_POINTYFROMPOSITION, 0ul, pos)) + 2);
        // Both events go straight to the viewport, with no real drag running. The drop is sent
        // whether or not the enter event was accepted, so a read-only frame has to refuse the drop
        // itself.
        QDragEnterEvent enter(at, Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo()->viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo()->viewport(), &drop);
        // Qt's drop events do not own their data, so this helper takes it over. Callers must pass
        // a newly allocated object each time, as FixtureTree::Drag returns, and not use it
        // afterwards.
        delete Data;
    }

    // Members are destroyed in reverse order, so the test database and the settings outlive the
    // module and the window even if TearDown did not reset them.
    tidewell::test::TestDatabase db;
    SettingsScope scope;
    std::unique_ptr<TdmGlobal> module;
    TMyDatabase *database = nullptr;
    std::unique_ptr<QWidget> window;
    TEditFrame *frame = nullptr;
};

// A small explorer-like tree: a table node with two field nodes under it, and a function node.
struct FixtureTree {
    FixtureTree()
    {
        // Needed so that two field nodes can be selected together.
        tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Items belong to the tree or to their parent item, which frees them; the pointers kept
        // here are only for access.
        table = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("orders")});
        for (const char *name : {"Id", "total", "odd`name"})
            new QTreeWidgetItem(table, QStringList{QLatin1String(name)});
        function = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("myfunc")});
    }
    QMimeData *Drag(QTreeWidgetItem *Focused, TExplorerDragLevel Level, const TExplorerObject *Record)
    {
        // NoUpdate makes the node current without touching the selection. A plain setCurrentItem
        // would replace the fields the test has selected with the focused one.
        tree.setCurrentItem(Focused, 0, QItemSelectionModel::NoUpdate);
        return new TExplorerDragData(ExplorerDragNodeOf(&tree, Level, Record));
    }
    QTreeWidget tree;
    QTreeWidgetItem *table = nullptr;
    QTreeWidgetItem *function = nullptr;
};

} // namespace

TEST_F(EditFrameServer, DropsFromTheExplorerTree)
{
    FixtureTree t;
    TExplorerObject orders{QStringLiteral("orders"), IMAGE_TABLE, database};
    frame->SetEditorText(QStringLiteral("x"));
    DropAtEnd(t.Drag(t.table, TExplorerDragLevel::Object, &orders));
    // The text ends in a letter, so a blank goes before the statement. The columns come in table
    // order, not sorted, and the backquote within the third name is doubled.
    EXPECT_EQ(frame->GetEditorText(), QStringLiteral("x SELECT \n   `Id`,\n   `total`,\n   `odd``name`\n FROM \n   `orders`;"));

    // A table of another registered database is qualified; after a dot no blank goes first.
    TMyDatabase *other = module->Repository->AddDatabase();
    other->SetAlias(QStringLiteral("other"));
    // The second registration points at the same server database as the first, so the
    // qualification expected below depends on which registration the object belongs to, not on a
    // different database name.
    ConfigureRegistration(other, db.name());
    ASSERT_TRUE(other->Connect());
    other->GetTables(true);
    TExplorerObject customers{QStringLiteral("customers"), IMAGE_TABLE, other};
    frame->SetEditorText(QStringLiteral("a."));
    // The dragged node is captioned "orders", but the record names customers. The expected columns
    // cid and name show that the record decides what is inserted.
    DropAtEnd(t.Drag(t.tree.topLevelItem(0), TExplorerDragLevel::Object, &customers));
    EXPECT_EQ(frame->GetEditorText(),
              QStringLiteral("a.SELECT \n   `cid`,\n   `name`\n FROM \n   `%1`.`customers`;").arg(db.name()));

    // Two selected fields: their quoted names.
    frame->SetEditorText(QStringLiteral("where"));
    t.table->child(0)->setSelected(true);
    t.table->child(2)->setSelected(true);
    // The third field has the focus, yet `Id` is expected first: the names follow the tree, and
    // the unselected total is left out.
    DropAtEnd(t.Drag(t.table->child(2), TExplorerDragLevel::SubObject, nullptr));
    EXPECT_EQ(frame->GetEditorText(), QStringLiteral("where `Id`, `odd``name`"));

    // A function node names no table: only the blank. A node without a record inserts nothing.
    TExplorerObject func{QStringLiteral("myfunc"), IMAGE_UDF, database};
    frame->SetEditorText(QStringLiteral("f"));
    DropAtEnd(t.Drag(t.function, TExplorerDragLevel::Object, &func));
    EXPECT_EQ(frame->GetEditorText(), QStringLiteral("f "));
    DropAtEnd(t.Drag(t.function, TExplorerDragLevel::Object, nullptr));
    EXPECT_EQ(frame->GetEditorText(), QStringLiteral("f "));

    // A read-only frame takes none of them.
    frame->SetReadOnly(true);
    // The same drag inserted a whole SELECT at the start of this test, so unchanged text can only
    // come from the read-only state.
    DropAtEnd(t.Drag(t.table, TExplorerDragLevel::Object, &orders));
    EXPECT_EQ(frame->GetEditorText(), QStringLiteral("f "));
}

TEST_F(EditFrameServer, LinksLoseTheirLookWhenCtrlIsReleased)
{
    scope.settings.Preferences.Editor.General.Options.exclude(myeoShowHyperlinks);
    frame->SetEditorText(QStringLiteral("select * from orders"));
    frame->SetDatabase(database);
    // Scintilla styles text lazily, so the whole document is styled anew before a style is read.
    // Columns count from 1 and positions from 0: column 16 is position 15, the "r" of orders,
    // which begins at position 14.
    const auto styleAt = [this](int column) {
        memo()->SendScintilla(B::SCI_COLOURISE, 0ul, -1l);
        return int(memo()->SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(column - 1)));
    };
    EXPECT_TRUE(module->SQLPars->Links().contains(QStringLiteral("orders")));
    EXPECT_EQ(styleAt(16), SynLexers::ssLink);
    QTest::keyPress(memo(), Qt::Key_Control, Qt::ControlModifier);
    QTest::keyRelease(memo(), Qt::Key_Control, Qt::NoModifier);
    EXPECT_TRUE(module->SQLPars->Links().isEmpty());
    EXPECT_NE(styleAt(16), SynLexers::ssLink);

    // With "Always Show Hyperlinks" they stay.
    scope.settings.Preferences.Editor.General.Options.include(myeoShowHyperlinks);
    // The release above emptied the links. Setting the database again fills them, so the check
    // that follows starts from a linked table name.
    frame->SetDatabase(database);
    QTest::keyRelease(memo(), Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(styleAt(16), SynLexers::ssLink);
    // Any command empties them while the option is off.
    scope.settings.Preferences.Editor.General.Options.exclude(myeoShowHyperlinks);
    frame->ActionList->UpdateActions();
    frame->aSelectAll->Execute();
    EXPECT_TRUE(module->SQLPars->Links().isEmpty());
}

TEST_F(EditFrameServer, TypedWordOpensTheListAfterTheDelayAndNarrows)
{
    Type(QStringLiteral("sel"));
    // Checked directly after typing, before the event loop can run the delay out. The wait below
    // polls and returns as soon as the list shows; 2000 ms is only its upper limit.
    EXPECT_FALSE(ListShown());
    ASSERT_TRUE(QTest::qWaitFor([this] { return ListShown(); }, 2000));
    QStringList entries = Entries();
    EXPECT_TRUE(entries.contains(QStringLiteral("SELECT")));
    EXPECT_TRUE(entries.contains(QStringLiteral("selva")));
    for (const QString &e : entries)
        EXPECT_TRUE(e.startsWith(QStringLiteral("SEL"), Qt::CaseInsensitive)) << e.toStdString();
    // The window never took the keyboard.
    EXPECT_TRUE(memo()->hasFocus());
    // The first entry is preselected, so Enter has something to accept without an arrow key.
    EXPECT_EQ(list()->ListBox->currentRow(), 0);

    Type(QStringLiteral("e"));
    // With the list already open, a further letter narrows it by a posted request, so a short wait
    // is enough here.
    Settle();
    entries = Entries();
    EXPECT_FALSE(entries.contains(QStringLiteral("selva")));
    EXPECT_TRUE(entries.contains(QStringLiteral("SELECT")));
    for (const QString &e : entries)
        EXPECT_TRUE(e.startsWith(QStringLiteral("SELE"), Qt::CaseInsensitive)) << e.toStdString();
    // Narrowing to matches must not complete the word: the text is still just what was typed.
    EXPECT_EQ(frame->GetEditorText(), QStringLiteral("sele"));
}

TEST_F(EditFrameServer, ColumnsAfterAQualifier)
{
    // The qualifier must be recognised both plain and in backquotes.
    for (const QString &qualifier : {QStringLiteral("orders"), QStringLiteral("`orders`")}) {
        frame->SetEditorText(QString());
        Type(QStringLiteral("select ") + qualifier);
        Type(QStringLiteral("."));
        QTest::keyClick(memo(), Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(ListShown()) << qualifier.toStdString();
        // Sorted by name, unlike the table order Id, total, odd`name, and shown without quotes.
        EXPECT_EQ(Entries(), (QStringList{"Id", "odd`name", "total"})) << qualifier.toStdString();
        for (const QString &typed : {QStringLiteral("i"), QStringLiteral("I")}) {
            Type(typed);
            Settle();
            EXPECT_EQ(Entries(), QStringList{"Id"}) << qualifier.toStdString();
            EXPECT_EQ(Kinds(), QList<int>{ckColumns});
            // Takes the letter back so that the next round filters from the bare dot again; the
            // list stays open meanwhile.
            QTest::keyClick(memo(), Qt::Key_Backspace);
            Settle();
        }
        // Accepting replaces only what follows the dot.
        Type(QStringLiteral("i"));
        Settle();
        QTest::keyClick(memo(), Qt::Key_Return);
        EXPECT_FALSE(ListShown());
        // The typed "i" is replaced by the quoted name in the case the server gives it, while the
        // qualifier keeps the form in which it was typed.
        EXPECT_EQ(frame->GetEditorText(), QStringLiteral("select ") + qualifier + QStringLiteral(".`Id`"));
        EXPECT_FALSE(InsightAccept);
    }
}

TEST_F(EditFrameServer, ColumnRequestReadsOnlyTheQualifyingTable)
{
    // The fields of all three tables are read before the log starts, so these statements are not
    // counted against the completion request.
    for (const char *name : {"orders", "customers", "selva"})
        database->GetTableFields(QLatin1String(name), false);
    frame->SetEditorText(QStringLiteral("orders."));
    // "orders." has seven characters, so column 8 is the place right after the dot.
    memo()->SetCaretPos(1, 8);
    MonitorLog log;
    QTest::keyClick(memo(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(ListShown());
    QStringList listings;
    for (const QString &s : log.Sent())
        if (s.contains(QStringLiteral("COLUMNS"), Qt::CaseInsensitive) || s.contains(QStringLiteral("information_schema")))
            listings << s;
    // Exactly one listing may be sent. Reading the columns of every table would give three, and
    // the next check makes sure that the one sent is for orders.
    ASSERT_EQ(listings.size(), 1) << listings.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(listings.at(0).contains(QStringLiteral("orders"))) << listings.at(0).toStdString();
}

TEST_F(EditFrameServer, ExplicitRequestsAndTheBlankOfCtrlSpace)
{
    Type(QStringLiteral("s"));
    QTest::keyClick(memo(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(ListShown());
    // The list holds tables only, filtered by the typed "s"; SELECT and other keywords are left
    // out although they match.
    EXPECT_EQ(Entries(), QStringList{"selva"});
    EXPECT_EQ(Kinds(), QList<int>{ckTables});
    QTest::keyClick(memo(), Qt::Key_Escape);
    EXPECT_FALSE(ListShown());

    QTest::keyClick(memo(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(ListShown());
    const QList<int> kinds = Kinds();
    // The number of keywords is not fixed here, so the kinds are compared as a set. An empty list
    // would fail too, since its set is empty.
    EXPECT_EQ(QSet<int>(kinds.begin(), kinds.end()), QSet<int>{ckKeywords});
    QTest::keyClick(memo(), Qt::Key_Escape);

    QTest::keyClick(memo(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(ListShown());
    // The blank of Ctrl+Space must not reach the text, where it would end the word being
    // completed.
    EXPECT_EQ(frame->GetEditorText(), QStringLiteral("s"));

    // Ctrl+Alt+Enter asks the explorer for the node of the word at the caret.
    QString focused;
    EditFrameHooks().FocusNodeByCaption = [&](const QString &caption) { focused = caption; };
    QTest::keyClick(memo(), Qt::Key_Escape);
    frame->SetEditorText(QStringLiteral("select * from orders"));
    // Column 18 lies inside the word, between "ord" and "ers", so the whole word has to be found
    // around the caret and not just the part before it.
    memo()->SetCaretPos(1, 18);
    QTest::keyClick(memo(), Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(focused, QStringLiteral("orders"));
    EXPECT_EQ(frame->GetEditorText(), QStringLiteral("select * from orders"));
    frame->SetEditorText(QStringLiteral("s"));
    memo()->SetCaretPos(1, 2);

    // A request that finds nothing closes the list.
    Type(QStringLiteral("qqq"));
    Settle();
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(frame->GetEditorText(), QStringLiteral("sqqq"));
}

TEST_F(EditFrameServer, DelimitersCloseTheListAndAreTyped)
{
    for (const QString &delimiter : {QStringLiteral(" "), QStringLiteral("("), QStringLiteral(",")}) {
        frame->SetEditorText(QString());
        Type(QStringLiteral("cou"));
        QTest::keyClick(memo(), Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(ListShown());
        Type(delimiter);
        Settle();
        EXPECT_FALSE(ListShown()) << delimiter.toStdString();
        // A delimiter closes the list without accepting the selected entry: "cou" followed by "("
        // gives "cou(", not a completed function name.
        EXPECT_EQ(frame->GetEditorText(), QStringLiteral("cou") + delimiter);
    }
}

TEST_F(EditFrameServer, EnterInsertsTheSelectedEntriesInListOrder)
{
    Type(QStringLiteral("`se"));
    QTest::keyClick(memo(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(ListShown());
    // The list is refilled by hand so that the entries, their kinds and their order do not depend
    // on the server or the keyword tables.
    list()->ClearItems();
    list()->AddItem(QStringLiteral("select"), ckKeywords, QString(), QString());
    list()->AddItem(QStringLiteral("total"), ckColumns, QString(), QString());
    list()->AddItem(QStringLiteral("Id"), ckColumns, QString(), QString());
    list()->ListBox->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // Adds a second row to the selection and leaves total, between them, unselected.
    list()->ListBox->item(2)->setSelected(true);
    QTest::keyClick(memo(), Qt::Key_Return);
    // The typed word goes whole, its backquote too.
    EXPECT_EQ(frame->GetEditorText(), QStringLiteral("SELECT,`Id`"));
    EXPECT_FALSE(ListShown());
}

TEST_F(EditFrameServer, ListKeysMoveTheSelectionNotTheCaret)
{
    // Only the explicit request: the delay's own request would select the first entry again.
    scope.settings.SetCodeCompletion(false);
    Type(QStringLiteral("co"));
    QTest::keyClick(memo(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(ListShown());
    // Rows up to index 2 are used below, so at least three entries are needed.
    ASSERT_GT(list()->ListBox->count(), 2);
    QTest::keyClick(memo(), Qt::Key_Down);
    QTest::keyClick(memo(), Qt::Key_Down);
    Settle();
    // Two steps down from the preselected row 0 give row 2. The caret stays at column 3, just
    // after "co", so the editor passed the keys on to the list.
    EXPECT_EQ(list()->ListBox->currentRow(), 2);
    EXPECT_EQ(memo()->GetCaretColumn(), 3);
    // A click into the list leaves the keyboard with the editor.
    QTest::mouseClick(list()->ListBox->viewport(), Qt::LeftButton, {},
                      list()->ListBox->visualItemRect(list()->ListBox->item(2)).center());
    Settle();
    EXPECT_TRUE(memo()->hasFocus());
    EXPECT_EQ(list()->ListBox->currentRow(), 2);
    // Child windows move the list with them.
    const QPoint before = list()->pos();
    // The arguments are an offset to the present place, not a new position.
    list()->MoveInsightList(5, 7);
    EXPECT_EQ(list()->pos(), before + QPoint(5, 7));
    // Text and kind are read while the list is still open, because Return accepts the entry and
    // closes it.
    const QString chosen = list()->ListBox->item(2)->text();
    const int kind = list()->GetItemKind(2);
    QTest::keyClick(memo(), Qt::Key_Return);
    EXPECT_EQ(frame->GetEditorText(), kind == ckKeywords || kind == ckFunctions ? chosen.toUpper()
                                                                                  : QuoteName(chosen, database));
}

TEST_F(EditFrameServer, SortOrderIsKeptInTheSettings)
{
    scope.settings.SetListSort(qsByScope);
    Type(QStringLiteral("c"));
    QTest::keyClick(memo(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(ListShown());
    // By scope: every Function before every SQL before every Table, names alphabetical within.
    const auto ordered = [this](bool byScope) {
        // Compares neighbours only, which is enough for a sorted list. By scope, a falling label
        // fails, and names count only under equal labels: a Function "count" before an SQL "call"
        // is right by scope but wrong by name. With fewer than two rows it is true, so the kinds
        // present are checked separately.
        for (int i = 1; i < list()->ListBox->count(); ++i) {
            const QString a = list()->ListBox->item(i - 1)->text(), b = list()->ListBox->item(i)->text();
            const int labels = QString::compare(InsightKindLabel(list()->GetItemKind(i - 1)),
                                                InsightKindLabel(list()->GetItemKind(i)), Qt::CaseInsensitive);
            if (byScope && labels > 0)
                return false;
            if ((!byScope || labels == 0) && QString::compare(a, b, Qt::CaseInsensitive) > 0)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(ordered(true));
    const QList<int> kinds = Kinds();
    EXPECT_TRUE(kinds.contains(ckFunctions) && kinds.contains(ckKeywords) && kinds.contains(ckTables));
    // The last function stands before the first keyword, so the two groups do not mix.
    EXPECT_LT(kinds.lastIndexOf(ckFunctions), kinds.indexOf(ckKeywords));

    list()->ListBox->setCurrentRow(3, QItemSelectionModel::ClearAndSelect);
    const QString focused = list()->ListBox->item(3)->text();
    list()->miSortByName->trigger();
    EXPECT_TRUE(ordered(false));
    // Shows that the trigger really reordered the rows; a list that happened to satisfy both
    // orders would prove nothing.
    EXPECT_FALSE(ordered(true));
    // The entry that was current in row 3 stays current, wherever the new order puts it.
    EXPECT_EQ(list()->ListBox->currentItem()->text(), focused);
    QTest::keyClick(memo(), Qt::Key_Escape);
    EXPECT_EQ(scope.settings.GetListSort(), qsByName);

    // Shown again, by name.
    QTest::keyClick(memo(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(ListShown());
    EXPECT_TRUE(list()->miSortByName->isChecked());
    EXPECT_TRUE(ordered(false));
}

TEST_F(EditFrameServer, ListOpensLeftOfAndAboveACaretNearTheScreenEdges)
{
    const QRect screen = window->screen()->geometry();
    // Leaves only about 300 of the window's 640 pixels and 120 of its 360 on the screen, so there
    // is little room to the right of the caret or below it.
    window->move(screen.right() - 300, screen.bottom() - 120);
    QTest::qWait(10);
    frame->SetEditorText(QStringLiteral("                              c"));
    memo()->SetCaretPos(1, 33);
    QTest::keyClick(memo(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(ListShown());
    int x = 0, y = 0;
    memo()->GetCaretPixelPos(x, y);
    // The caret position is relative to the viewport, while the list is a window of its own with
    // screen coordinates, so it is mapped before comparing.
    const QPoint caret = memo()->viewport()->mapToGlobal(QPoint(x, y));
    EXPECT_LT(list()->geometry().right(), caret.x());
    EXPECT_LT(list()->geometry().bottom(), caret.y());
}

TEST_F(EditFrameServer, DDLPageReadsTheServerEachTime)
{
    QWidget page;
    TDDLFrame *ddl = nullptr;
    CreateDDLFrame(ddl, &page, &page);
    ASSERT_NE(ddl, nullptr);
    TDDLFrame *held = ddl;
    CreateDDLFrame(ddl, &page, &page);
    // A second call with a pointer already set keeps the existing frame instead of making another.
    EXPECT_EQ(ddl, held);
    // The frame's own flag and the inner editor's are checked separately, since the editor is what
    // refuses typing.
    EXPECT_TRUE(ddl->frmEdit->ReadOnly());
    EXPECT_TRUE(ddl->frmEdit->smmEdit->isReadOnly());

    ddl->ShowObjectDDL(QStringLiteral("orders"), otTable, database);
    const QString first = ddl->frmEdit->GetEditorText();
    EXPECT_TRUE(first.startsWith(QStringLiteral("CREATE TABLE `orders`"))) << first.toStdString();
    // The column must be missing at first, so that its later appearance can come only from the
    // ALTER TABLE.
    EXPECT_FALSE(first.contains(QStringLiteral("note")));
    EXPECT_EQ(ddl->frmEdit->Database(), database);

    // Another session changes the table; showing it again shows the change.
    db.exec(QStringLiteral("ALTER TABLE orders ADD note VARCHAR(10)"));
    // The arguments are the same as in the first call, so text kept from that call would lack the
    // new column.
    ddl->ShowObjectDDL(QStringLiteral("orders"), otTable, database);
    EXPECT_TRUE(ddl->frmEdit->GetEditorText().contains(QStringLiteral("`note` varchar(10)")))
        << ddl->frmEdit->GetEditorText().toStdString();

    // A table that was never there empties the page without an exception, unlike the dropped one
    // below.
    ddl->ShowObjectDDL(QStringLiteral("no_such_table"), otTable, database);
    EXPECT_EQ(ddl->frmEdit->GetEditorText(), QString());
    ddl->ShowObjectDDL(QStringLiteral("orders"), 7, database);
    EXPECT_EQ(ddl->frmEdit->GetEditorText(), QString());

    // A table dropped meanwhile: the server's error reaches the caller, the editor is usable.
    ddl->ShowObjectDDL(QStringLiteral("customers"), otTable, database);
    db.exec(QStringLiteral("DROP TABLE customers"));
    EXPECT_ANY_THROW(ddl->ShowObjectDDL(QStringLiteral("customers"), otTable, database));
    // The exception must not leave a busy cursor behind.
    EXPECT_EQ(ScreenCursor(), crDefault);
    ddl->ShowObjectDDL(QStringLiteral("orders"), otTable, database);
    EXPECT_FALSE(ddl->frmEdit->GetEditorText().isEmpty());

    // Takes the pointer by reference and sets it to null, so the second pointer, held, must not be
    // used after this.
    FreeDDLFrame(ddl);
    EXPECT_EQ(ddl, nullptr);
}
