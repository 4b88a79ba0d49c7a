// The grant manager: its rows, tree and account list against the test server, every command
// checked against what the server then holds (SHOW GRANTS), the menu's rules and the extraction.
#include "editors/GrantManagerF.h"
#include "editors/TableEditorOpeners.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "model/MySQLRepository.h"
#include "shell/CommonFuncs.h"
#include "shell/ShellOpeners.h"
#include "sql/EditFm.h"
#include "sql/SQLScriptF.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/support/RealClick.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

using modaldriver::WaitUntil;
using Cells = std::array<int, GrantFieldCount>;

namespace {

// Answers every error box while it lives and keeps their texts.
class ErrorBoxes
{
public:
    // Polls from a timer because a modal box runs its own event loop and holds up the test's code.
    // The timer still fires inside that loop, so it can close the box and let the blocked call
    // return.
    ErrorBoxes()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
            // The hidden check skips a box that was already answered but is still around, so one
            // error is not counted twice. Tests compare the exact number of texts.
            if (!box || box->isHidden())
                return;
            // The text is read before done() closes the box. A box without the label still adds a
            // "?", so the count stays right.
            auto *label = box->findChild<QLabel *>(QStringLiteral("Message"));
            texts << (label ? label->text() : QStringLiteral("?"));
            box->done(mrOk);
        });
        m_poll.start(10);
    }
    QStringList texts;

private:
    // Declared after texts and so destroyed before it: no tick can append to a list that is
    // already gone.
    QTimer m_poll;
};

// The privilege keywords of SHOW GRANTS and the fields they fill.
const QHash<QString, int> kKeywordFields = {
    {"ALTER", gfAlter},   {"DELETE", gfDelete},     {"DROP", gfDrop},     {"INDEX", gfIndex},
    {"INSERT", gfInsert}, {"REFERENCES", gfReference}, {"SELECT", gfSelect}, {"UPDATE", gfUpdate},
    {"CREATE", gfCreate}, {"CREATE TEMPORARY TABLES", gfTmp}, {"LOCK TABLES", gfLock},
};

// What SHOW GRANTS says an account holds on a target ("`db`.*", "`db`.`t`", or a column of the
// latter), as the grid's cells.
Cells ServerCells(const QStringList &Grants, const QString &On, const QString &Column = QString())
{
    // Starts with zeros, so an account with no line for the target reads as holding nothing.
    Cells cells{};
    for (const QString &line : Grants) {
        // The target is the text between " ON " and " TO " and must equal On exactly. A line for
        // `db`.* is therefore not taken as a grant on `db`.`orders`, although it covers that
        // table.
        const qsizetype on = line.indexOf(QLatin1String(" ON "));
        const qsizetype to = line.indexOf(QLatin1String(" TO "), on);
        if (on < 0 || to < 0 || line.mid(on + 4, to - on - 4) != On)
            continue;
        // The option stands once at the end of the line and holds for the whole target, so each
        // privilege named on that line reads 2 instead of 1.
        const int value = line.contains(QLatin1String("WITH GRANT OPTION")) ? 2 : 1;
        // Capture 1 is the keyword, capture 2 the column list without its parentheses. "SELECT
        // (`id`, `total`)" gives "SELECT" and "`id`, `total`", while "INSERT" leaves capture 2
        // empty.
        static const QRegularExpression item(QStringLiteral("^\\s*([A-Z ]+?)\\s*(?:\\(([^)]*)\\))?\\s*$"));
        // The privileges, split at the commas outside the column lists.
        QStringList parts{QString()};
        int depth = 0;
        // Position 6 is just past "GRANT ". For "GRANT SELECT (`a`, `b`), INSERT ON ..." the comma
        // between `a` and `b` is met at depth 1 and kept, the next one at depth 0 splits, so the
        // parts are "SELECT (`a`, `b`)" and " INSERT".
        for (const QChar c : line.mid(6, on - 6)) {
            depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
            if (c == QLatin1Char(',') && depth == 0)
                parts << QString();
            else
                parts.last() += c;
        }
        for (const QString &part : parts) {
            const auto m = item.match(part);
            if (!m.hasMatch())
                continue;
            const QString columns = m.captured(2);
            const bool forColumn = !columns.isEmpty();
            // Table and column privileges can share one line. With a Column only parts with a
            // column list count, without one only parts that have none, so a SELECT on one column
            // does not show up as a SELECT on the table.
            if (forColumn != !Column.isEmpty())
                continue;
            // Whole list entries are compared, backticks included, so asking for `id` does not hit
            // a column whose name merely contains it.
            if (forColumn && !columns.split(QStringLiteral(", ")).contains(QLatin1Char('`') + Column + QLatin1Char('`')))
                continue;
            if (m.captured(1) == QLatin1String("ALL PRIVILEGES")) {
                for (int f = 0; f < GrantFieldCount; ++f)
                    cells[std::size_t(f)] = value;
            } else if (kKeywordFields.contains(m.captured(1))) {
                // The keyword must match as a whole. USAGE and other keywords missing from the
                // table change no cell.
                cells[std::size_t(kKeywordFields.value(m.captured(1)))] = value;
            }
        }
    }
    return cells;
}

// Logs in with Database as the default database. The server refuses that when the account has no
// privilege there, so the result tells whether a grant reaches the database.
bool CanConnect(const QString &User, const QString &Password, const QString &Database)
{
    const tidewell::test::ServerSettings s = tidewell::test::Server();
    MYSQL *m = mysql_init(nullptr);
    // The byte arrays are named so that the pointers from constData() stay valid through the
    // connect call.
    const QByteArray host = s.host.toUtf8(), u = User.toUtf8(), p = Password.toUtf8(), d = Database.toUtf8();
    const bool ok = mysql_real_connect(m, host.constData(), u.constData(), p.constData(), d.constData(), s.port, nullptr, 0);
    // The handle from mysql_init must be closed after a failed connect as well, or it leaks.
    mysql_close(m);
    return ok;
}

class GrantManagerTest : public ::testing::Test
{
protected:
    // The two tables are created over the fixture's own connection before GetTables(true) fetches
    // the list. A test that creates more tables has to call GetTables(true) again before opening
    // the window, or they are not listed.
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("gm"));
        ConfigureRegistration(database, db.name());
        SetRegisteredDatabases(repository.Databases());
        db.exec("CREATE TABLE orders (id INT, total INT, note TEXT)");
        db.exec("CREATE TABLE customers (id INT, name TEXT)");
        ASSERT_TRUE(database->Connect());
        database->GetTables(true);
    }
    // The order matters: the window goes while its database is still connected, and the registered
    // list is withdrawn before the repository behind it is destroyed with the fixture.
    void TearDown() override
    {
        if (TfmGrantManager *window = GrantManagerWindow())
            delete window;
        if (TfmSQLScript *script = SQLScriptWindow()) {
            // Extraction leaves the script window marked as modified, so it is set to saved before
            // it is deleted.
            script->SetSaved(true);
            delete script;
        }
        for (const QString &name : extraDatabases)
            db.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
        database->Disconnect();
        SetRegisteredDatabases(nullptr);
        shellfixtures::ClearProductKey();
    }

    // The window on the test database with the account picked and its grants loaded.
    TfmGrantManager *Open(const TestAccount &Account)
    {
        TfmGrantManager *w = ShowGrantManager(database);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        PickAccount(w, Account.name());
        return w;
    }
    // Changing the current item starts the delayed reload, so the helper returns only once that is
    // over. A failed ASSERT here leaves the helper alone; the calling test goes on.
    static void PickAccount(TfmGrantManager *W, const QString &Name)
    {
        const auto found = W->tlUsers->findItems(Name, Qt::MatchExactly, 0);
        ASSERT_FALSE(found.isEmpty()) << Name.toStdString();
        W->tlUsers->setCurrentItem(found.first());
        Reloaded(W);
    }
    // Waits for the 400 ms reload.
    static void Reloaded(TfmGrantManager *W)
    {
        // The short wait lets pending events run, so that a reload they start is seen as active.
        // With no reload pending the next check passes at once; otherwise it has 3000 ms for a
        // delay of 400 ms.
        QTest::qWait(10);
        EXPECT_TRUE(WaitUntil([W] { return !W->Timer->isActive(); }, 3000));
    }
    // Picks a node of the tree combo as the user does: by its path of texts.
    static void PickNode(TfmGrantManager *W, const QStringList &Path)
    {
        // The refresh comes before the walk, so the node pointers are looked up in the tree as it
        // is now. The path {server, "gm", "orders"} then goes from the host to the database and on
        // to the table.
        W->RefreshDatabaseTree();
        QStandardItem *node = nullptr;
        for (const QString &text : Path) {
            QStandardItem *parent = node ? node : W->btvDatabases->Model()->invisibleRootItem();
            node = nullptr;
            for (int i = 0; i < parent->rowCount(); ++i)
                if (parent->child(i)->text() == text)
                    node = parent->child(i);
            ASSERT_NE(node, nullptr) << text.toStdString();
        }
        W->btvDatabases->SetSelected(node);
    }
    // Gives the row in the source model, not in the filtered view, and compares names
    // case-sensitively. A row hidden by the filter is still found; -1 means there is no such row.
    static int RowOf(TfmGrantManager *W, const QString &Name)
    {
        for (int i = 0; i < W->md->Count(); ++i)
            if (W->md->Row(i).ObjectName == Name)
                return i;
        return -1;
    }
    static Cells CellsOf(TfmGrantManager *W, const QString &Name)
    {
        const int row = RowOf(W, Name);
        // A missing row yields all zeros, the same as a row with no grants. A test that expects
        // zeros should first make sure that the row exists.
        return row < 0 ? Cells{} : W->md->Row(row).Cells;
    }
    // Focuses a row and a privilege field in the grid.
    static void Focus(TfmGrantManager *W, const QString &Name, int Field)
    {
        const int row = RowOf(W, Name);
        ASSERT_GE(row, 0) << Name.toStdString();
        // The grid shows the filter model, so the source index has to be mapped. A row the filter
        // hides maps to an invalid index, which the next check catches.
        const QModelIndex at = W->mdFilter->mapFromSource(W->md->index(row, GrantFieldColumn(Field)));
        ASSERT_TRUE(at.isValid());
        W->dgGrants->setCurrentIndex(at);
        W->dgGrants->setFocus();
    }
    QStringList ShowGrants(const TestAccount &Account)
    {
        return db.column(QStringLiteral("SHOW GRANTS FOR '%1'@'%'").arg(Account.name()));
    }
    QString MakeDatabase(const QString &Name)
    {
        // Noted before the CREATE, so TearDown also cleans up if that statement fails half way;
        // its DROP uses IF EXISTS and tolerates a name that was not created.
        extraDatabases << Name;
        db.exec(QStringLiteral("CREATE DATABASE `%1`").arg(Name));
        return Name;
    }
    QString Quoted(const QString &Name) const { return QLatin1Char('`') + Name + QLatin1Char('`'); }

    // Members are destroyed in reverse order: the repository goes before the test database, and
    // the settings scope goes last.
    shellfixtures::SettingsScope settingsScope;
    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
    QStringList extraDatabases;
};

} // namespace

// ---- the menu's rules ---------------------------------------------------------------------------

TEST(GrantMenu, StatesByRowKindCellsAndVersion)
{
    // Fills the nine common privileges with one value and TMP and LOCK with another, so the cases
    // can set the version-dependent pair apart from the rest.
    const auto cells = [](int Nine, int TmpLock) {
        Cells c{};
        c.fill(Nine);
        c[gfTmp] = c[gfLock] = TmpLock;
        return c;
    };
    // The context holds the number of rows, the row kind, the focused row's cells, the focused
    // field (-1 for the name column) and the server version. The array holds the expected enabled
    // state of each menu item, in menu order.
    struct Case {
        const char *name;
        TGrantMenuContext context;
        std::array<bool, GrantMenuItemCount> on;
    };
    //                                     Gr     Rv     GA     GAo    RA     GoA    GoAo   RoA    all three
    const Case cases[] = {
        {"empty grid", {0, gokDatabase, {}, gfSelect, 40008}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}},
        {"empty cell, one row", {1, gokTable, cells(0, 0), gfSelect, 40008}, {1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1}},
        {"granted cell, two rows", {2, gokTable, cells(1, 0), gfSelect, 40008}, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"name column focused", {2, gokTable, cells(1, 0), -1, 40008}, {0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1}},
        {"nine granted, TMP 0 on 40007", {1, gokDatabase, cells(1, 0), gfSelect, 40007}, {0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1}},
        {"nine granted, TMP 0 on 40008", {1, gokDatabase, cells(1, 0), gfSelect, 40008}, {0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1}},
        {"all with option on 40007", {1, gokDatabase, cells(2, 0), gfSelect, 40007}, {0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1}},
        {"all with option on 40008", {1, gokDatabase, cells(2, 0), gfSelect, 40008}, {0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1}},
        {"only TMP held on 40007", {1, gokDatabase, cells(0, 1), gfTmp, 40007}, {0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1}},
        {"column row: no option", {2, gokColumn, cells(0, 0), gfSelect, 40008}, {1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1}},
        {"column row: ALT is no column privilege", {2, gokColumn, cells(0, 0), gfAlter, 40008}, {0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1}},
    };
    // The pairs on 40007 and 40008 pin the version rule. With nine privileges held and TMP and
    // LOCK at 0, Grant All is off on 40007 but on for 40008, where the two empty cells count as
    // still to be granted. The cases with one row keep the "on all" items off for a single
    // privilege.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GrantMenuStates(c.context), c.on);
    }
}

TEST(GrantRowsModel, SortedFilteredAndRowKindFields)
{
    TGrantRows rows;
    // The names go in unsorted and are in order after EndFill. Sorting ignores letter case:
    // "orderly" precedes "ORDERS" because l comes before s, and "orders_2024" precedes "Orders_x"
    // because 2 comes before x.
    rows.BeginFill();
    for (const char *name : {"orders_2024", "Customers", "ORDERS", "items", "orderly"})
        rows.AddRow(gokTable, QLatin1String(name));
    rows.EndFill();
    const int added = rows.InsertRow(gokTable, QStringLiteral("Orders_x"));
    QStringList names;
    for (int i = 0; i < rows.Count(); ++i)
        names << rows.Row(i).ObjectName;
    EXPECT_EQ(names, (QStringList{"Customers", "items", "orderly", "ORDERS", "orders_2024", "Orders_x"}));
    // InsertRow returns the place where the row landed in the sorted list, here the last of six.
    EXPECT_EQ(added, 5);

    TGrantFilter filter;
    filter.setSourceModel(&rows);
    // ORDERS, orders_2024 and Orders_x match. "orderly" does not, as it differs from the prefix in
    // its sixth letter.
    filter.SetFilter(QStringLiteral("  orders "), false);
    EXPECT_EQ(filter.rowCount(), 3) << "prefix, trimmed, in any letter case";
    Cells granted{};
    // LOCK is no table privilege, which makes it a good probe: the filter must look at all cells
    // and not just those that apply to the row kind. Row 4 is orders_2024 in the sorted list.
    granted[gfLock] = 1;
    rows.SetCells(4, granted);
    filter.SetFilter(QStringLiteral("orders"), true);
    ASSERT_EQ(filter.rowCount(), 1) << "granted only: any of the eleven cells";
    EXPECT_EQ(filter.data(filter.index(0, 0)).toString(), QStringLiteral("orders_2024"));

    // The field list depends on row kind and version: a database row has nine fields at 32399 and
    // eleven at 40000, a table row keeps nine on any of the versions tried here.
    EXPECT_EQ(RowKindFields(gokColumn, 40008), (QList<int>{gfInsert, gfSelect, gfUpdate, gfReference}));
    EXPECT_EQ(RowKindFields(gokTable, 101100).size(), 9) << "never TMP or LOCK on a table";
    EXPECT_EQ(RowKindFields(gokDatabase, 32399).size(), 9);
    EXPECT_EQ(RowKindFields(gokDatabase, 40000).size(), 11);
    EXPECT_FALSE(FieldAppliesTo(gfTmp, gokTable));
    EXPECT_FALSE(FieldAppliesTo(gfAlter, gokColumn));
}

TEST(GrantTargets, DatabaseTargetsEscapeWildcards)
{
    // In the database name of a GRANT, _ and % are wildcards and the backslash is the escape
    // character. All three need a backslash in front: my_db% becomes my\_db\%, and a single
    // backslash becomes two.
    EXPECT_EQ(TGrantTarget::OnDatabase(QStringLiteral("my_db%")).Database, QStringLiteral("my\\_db\\%"));
    EXPECT_EQ(TGrantTarget::OnDatabase(QStringLiteral("a\\b")).Database, QStringLiteral("a\\\\b"));
    EXPECT_EQ(TGrantTarget::OnDatabase(QStringLiteral("plain")).Level(), myglDatabase);
}

// ---- against the server ---------------------------------------------------------------------------

TEST_F(GrantManagerTest, TreeNodesAndADatabaseDisconnectedMeanwhile)
{
    TestAccount account(db, "_tree", "pw");
    // Registered on the same server as the fixture's database, so both must appear under one host
    // node. "Agm" sorts before "gm" because capital letters come first in a case-sensitive order.
    TMyDatabase *other = repository.AddDatabase();
    other->SetAlias(QStringLiteral("Agm"));
    ConfigureRegistration(other, MakeDatabase(db.name() + "_other"));
    ASSERT_TRUE(other->Connect());

    TfmGrantManager *w = Open(account);
    const QString server = FormatHostAndPort(database->GetHost(), database->GetPort());
    QStandardItemModel *tree = w->btvDatabases->Model();
    ASSERT_EQ(tree->rowCount(), 1);
    QStandardItem *host = tree->item(0);
    EXPECT_EQ(host->text(), server);
    ASSERT_EQ(host->rowCount(), 2);
    EXPECT_EQ(host->child(0)->text(), QStringLiteral("Agm")) << "ordered by alias, case-sensitive";
    QStandardItem *gm = host->child(1);
    EXPECT_EQ(gm->text(), QStringLiteral("gm"));
    ASSERT_EQ(gm->rowCount(), 2);
    EXPECT_EQ(gm->child(0)->text(), QStringLiteral("customers"));
    EXPECT_EQ(gm->child(1)->text(), QStringLiteral("orders"));
    EXPECT_EQ(w->btvDatabases->Selected(), gm) << "opened for a database: its node";
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Grant Manager - [%1.%2]").arg(server, db.name()));
    EXPECT_EQ(w->md->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Tables"));
    EXPECT_EQ(w->md->Count(), 2);
    EXPECT_TRUE(w->dgGrants->isColumnHidden(GrantFieldColumn(gfTmp)));

    other->Disconnect();
    auto *button = w->findChild<QToolButton *>(QStringLiteral("btvDatabasesButton"));
    ASSERT_NE(button, nullptr);
    // The signal is emitted by hand to stand for opening the drop-down, which is the moment the
    // tree is refreshed. The host item must survive the refresh, as the test goes on using its
    // pointer.
    emit button->menu()->aboutToShow();
    button->menu()->close();
    ASSERT_EQ(host->rowCount(), 1) << "the disconnected database is gone at the next drop-down";
    EXPECT_EQ(host->child(0)->text(), QStringLiteral("gm"));

    // A second opening for another database only brings the window forward.
    EXPECT_EQ(ShowGrantManager(other), w);
    // The window stays bound to the database it was first opened for, even when the second request
    // names another one.
    EXPECT_EQ(w->GetDatabase(), database);
}

TEST_F(GrantManagerTest, ObjectGrantsFilterCaseFreeAndQuickAccountMovesLoadOnce)
{
    db.exec("CREATE TABLE ORDERS_archive (id INT)");
    db.exec("CREATE TABLE orderly (id INT)");
    database->GetTables(true);
    TestAccount account(db, "_quick", "pw");
    TfmGrantManager *w = ShowObjectGrants(database, QStringLiteral("orders"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->edFilter->text(), QStringLiteral("orders"));
    QStringList shown;
    for (int i = 0; i < w->mdFilter->rowCount(); ++i)
        shown << w->mdFilter->data(w->mdFilter->index(i, 0)).toString();
    EXPECT_EQ(shown, (QStringList{"orders", "ORDERS_archive"}));
    EXPECT_EQ(ShowObjectGrants(database, QStringLiteral("customers")), w);
    EXPECT_EQ(w->edFilter->text(), QStringLiteral("orders")) << "an open window keeps its filter";
    // Lets the reload from opening the window finish, so that the log below does not count it.
    Reloaded(w);

    MonitorLog log;
    // Ten moves about 20 ms apart stay well below the 400 ms delay, so each one restarts the wait.
    // Together with the final pick they may cause only one query on mysql.db. The modulo keeps the
    // index valid when there are fewer than ten accounts.
    for (int i = 0; i < 10; ++i) {
        w->tlUsers->setCurrentItem(w->tlUsers->topLevelItem(i % w->tlUsers->topLevelItemCount()));
        QTest::qWait(20);
    }
    PickAccount(w, account.name());
    EXPECT_EQ(log.Sent().filter(QStringLiteral("FROM mysql.db")).size(), 1) << log.Sent().join('\n').toStdString();

    // The user manager's notice on closing brings accounts made meanwhile.
    TestAccount later(db, "_later", "pw");
    EXPECT_TRUE(w->tlUsers->findItems(later.name(), Qt::MatchExactly, 0).isEmpty());
    w->ObjectChanged(QString(), 6, 5);
    EXPECT_FALSE(w->tlUsers->findItems(later.name(), Qt::MatchExactly, 0).isEmpty());
    EXPECT_EQ(w->UserName, account.name()) << "the selected account stays selected";
}

TEST_F(GrantManagerTest, CommandsOnEachRowKindEqualTheServersGrants)
{
    TestAccount account(db, "_cmd", "pw");
    const QString second = MakeDatabase(db.name() + "_second");
    TMyDatabase *secondDb = repository.AddDatabase();
    secondDb->SetAlias(QStringLiteral("second"));
    ConfigureRegistration(secondDb, second);
    TfmGrantManager *w = Open(account);
    const QString server = FormatHostAndPort(database->GetHost(), database->GetPort());
    const tidewell::test::ServerSettings s = tidewell::test::Server();
    // Answers the host connection's request for a login without a dialog. The settings are
    // captured by value because the window and its handler live until TearDown, after the test's
    // locals are gone.
    w->Host()->Connection().OnLoginPrompt = [s](DbConnection &, QString &Login, QString &Password) {
        Login = s.user;
        Password = s.password;
        return true;
    };

    // One level of the tree to run all commands on. The function turns a row name into the target
    // and column that ServerCells needs: "customers" gives `db`.`customers` with no column, while
    // "id" gives `db`.`orders` with column id.
    struct Level {
        QStringList path;
        QString first, second; // two rows of the level
        std::function<QPair<QString, QString>(const QString &Row)> on; // SHOW GRANTS target, column
        bool column;
    };
    const QString dbq = Quoted(db.name());
    // Only grants on a whole database carry the escaped name, so x_y is looked up as `x\_y`.*.
    // Table and column targets use the plain quoted name.
    const auto escaped = [this](const QString &Name) {
        return Quoted(QString(Name).replace(QLatin1Char('_'), QStringLiteral("\\_")));
    };
    const Level levels[] = {
        {{server}, db.name(), second, [&](const QString &R) { return qMakePair(escaped(R) + ".*", QString()); }, false},
        {{server, "gm"}, "customers", "orders", [&](const QString &R) { return qMakePair(dbq + "." + Quoted(R), QString()); }, false},
        {{server, "gm", "orders"}, "id", "total", [&](const QString &R) { return qMakePair(dbq + ".`orders`", R); }, true},
    };
    // Waits for the reload first, so the cells compared are those read back from the server and
    // not the ones the command wrote at once. Both rows are checked, which also shows when a
    // command for one row touched the other.
    const auto matchesServer = [&](const Level &L, const char *Step) {
        Reloaded(w);
        const QStringList grants = ShowGrants(account);
        for (const QString &row : {L.first, L.second}) {
            const auto [on, column] = L.on(row);
            EXPECT_EQ(CellsOf(w, row), ServerCells(grants, on, column))
                << Step << " on " << row.toStdString() << "\n" << grants.join('\n').toStdString();
        }
    };
    const auto menu = [w](int Item) {
        // Refreshes the states as opening the menu would. Triggering a disabled action does
        // nothing, so without the check a wrongly disabled item would fail later, at a less
        // telling place.
        w->UpdateMenuStates();
        ASSERT_TRUE(w->pmItems[std::size_t(Item)]->isEnabled()) << Item;
        w->pmItems[std::size_t(Item)]->trigger();
    };
    ErrorBoxes errors;
    for (const Level &level : levels) {
        SCOPED_TRACE(level.path.join('/').toStdString());
        PickNode(w, level.path);
        Reloaded(w);
        ASSERT_GE(RowOf(w, level.first), 0);
        ASSERT_GE(RowOf(w, level.second), 0);
        // Kept to show at the end that none of the reloads moved the row.
        const int firstRow = RowOf(w, level.first);

        Focus(w, level.first, gfSelect);
        menu(gmGrant);
        EXPECT_EQ(CellsOf(w, level.first)[gfSelect], 1) << "written at once";
        matchesServer(level, "Grant");

        Focus(w, level.first, gfSelect);
        QTest::keyClick(w->dgGrants, Qt::Key_Space);
        EXPECT_EQ(CellsOf(w, level.first)[gfSelect], 0) << "Space on a granted cell revokes";
        matchesServer(level, "Space");

        Focus(w, level.first, gfInsert);
        QTest::keyClick(w->dgGrants, Qt::Key_Space, Qt::ControlModifier);
        EXPECT_EQ(CellsOf(w, level.first)[gfInsert], level.column ? 1 : 2) << "Ctrl+Space: the option, not on columns";
        matchesServer(level, "Ctrl+Space");

        Focus(w, level.first, gfInsert);
        menu(gmRevoke);
        matchesServer(level, "Revoke");
        if (!level.column) {
            // What is left on the server is a line with USAGE and the grant option. USAGE fills no
            // cell, so the row reads all zeros although the option is still held.
            const QStringList grants = ShowGrants(account);
            EXPECT_EQ(ServerCells(grants, level.on(level.first).first)[gfInsert], 0);
            EXPECT_TRUE(grants.join('\n').contains("WITH GRANT OPTION")) << "revoking one privilege leaves the option";
        }

        // Revoke All takes the grant option too: the row starts afresh. The option alone shows
        // in no cell, so the menu has the item off here; the command is the same.
        Focus(w, level.first, gfSelect);
        w->UpdateMenuStates();
        EXPECT_FALSE(w->pmItems[gmRevokeAll]->isEnabled());
        ASSERT_TRUE(w->RevokePrivileges(-1));
        matchesServer(level, "Revoke All after the option");
        EXPECT_EQ(CellsOf(w, level.first), Cells{});

        Focus(w, level.first, gfSelect);
        menu(gmGrantAll);
        matchesServer(level, "Grant All");
        Cells all = CellsOf(w, level.first);
        // The row kind follows from the depth of the path: a path of one node lists databases, two
        // nodes list tables, three list columns. The high version number asks for the fullest set
        // of fields.
        for (int f : RowKindFields(level.column ? gokColumn : level.path.size() == 1 ? gokDatabase : gokTable, 101100))
            EXPECT_GT(all[std::size_t(f)], 0) << GrantFieldName(f).toStdString();
        if (level.path.size() == 2)
            EXPECT_EQ(all[gfTmp] + all[gfLock], 0) << "never TMP or LOCK on a table";

        if (!level.column) {
            menu(gmGrantAllWithOption);
            matchesServer(level, "Grant All With GRANT OPTION");
            EXPECT_EQ(CellsOf(w, level.first)[gfSelect], 2);
        } else {
            w->UpdateMenuStates();
            EXPECT_FALSE(w->pmItems[gmGrantAllWithOption]->isEnabled());
        }

        Focus(w, level.first, gfSelect);
        menu(gmRevokeAll);
        matchesServer(level, "Revoke All");
        EXPECT_EQ(CellsOf(w, level.first), Cells{});
        // After Revoke All the server must keep no line at all for a database or table, not even
        // one with USAGE. For a column row the target is the whole table, so this check leaves it
        // out.
        const QString firstOn = level.on(level.first).first;
        for (const QString &line : ShowGrants(account))
            EXPECT_FALSE(line.contains(" ON " + firstOn + " TO") && !level.column) << line.toStdString();

        Focus(w, level.first, gfUpdate);
        menu(gmGrantOnAll);
        matchesServer(level, "Grant On All");
        // The second row was never focused, so its cell proves that the command reached the other
        // rows.
        EXPECT_EQ(CellsOf(w, level.second)[gfUpdate], 1);
        Focus(w, level.first, gfUpdate);
        menu(gmGrantOnAllWithOption);
        matchesServer(level, "Grant On All With GRANT OPTION");
        Focus(w, level.first, gfUpdate);
        menu(gmRevokeOnAll);
        matchesServer(level, "Revoke On All");
        EXPECT_EQ(CellsOf(w, level.second)[gfUpdate], 0);

        // The three commands on all rows and privileges need no particular cell, so no focus is
        // set before them. The last one clears both rows and leaves the next level a clean start.
        menu(gmGrantAllOnAll);
        matchesServer(level, "Grant All On All");
        menu(gmGrantAllOnAllWithOption);
        matchesServer(level, "Grant All On All With GRANT OPTION");
        menu(gmRevokeAllOnAll);
        matchesServer(level, "Revoke All On All");
        EXPECT_EQ(CellsOf(w, level.second), Cells{});
        EXPECT_EQ(RowOf(w, level.first), firstRow);
    }
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join('\n').toStdString();
}

TEST_F(GrantManagerTest, GrantOnAllChangesOnlyTheRowsTheFilterShows)
{
    // Makes sales_0 to sales_2 and misc_3 to misc_7, which with the fixture's two tables gives ten
    // rows.
    for (int i = 0; i < 8; ++i)
        db.exec(QStringLiteral("CREATE TABLE %1_%2 (id INT)").arg(i < 3 ? "sales" : "misc").arg(i));
    database->GetTables(true);
    TestAccount account(db, "_filter", "pw");
    TfmGrantManager *w = Open(account);
    ASSERT_EQ(w->md->Count(), 10);
    w->edFilter->setText(QStringLiteral("SALES"));
    ASSERT_EQ(w->mdFilter->rowCount(), 3);
    Focus(w, QStringLiteral("sales_1"), gfSelect);
    w->UpdateMenuStates();
    w->pmItems[gmGrantOnAll]->trigger();
    Reloaded(w);
    const QStringList grants = ShowGrants(account);
    int granted = 0;
    // Runs over the source model, so the seven rows hidden by the filter are checked too, in the
    // grid and on the server.
    for (int i = 0; i < w->md->Count(); ++i) {
        const TGrantRow &row = w->md->Row(i);
        const bool sales = row.ObjectName.startsWith(QLatin1String("sales"));
        EXPECT_EQ(row.Cells[gfSelect], sales ? 1 : 0) << row.ObjectName.toStdString();
        EXPECT_EQ(ServerCells(grants, Quoted(db.name()) + "." + Quoted(row.ObjectName))[gfSelect], sales ? 1 : 0);
        granted += row.Cells[gfSelect];
    }
    EXPECT_EQ(granted, 3);
    // With the name filter cleared, only the granted cells can still hold the list down to three
    // rows.
    w->chGrantedOnly->setChecked(true);
    w->edFilter->clear();
    EXPECT_EQ(w->mdFilter->rowCount(), 3) << "granted only";
}

TEST_F(GrantManagerTest, EnterPicksACellValueFromItsImages)
{
    TestAccount account(db, "_pick", "pw");
    TfmGrantManager *w = Open(account);
    Focus(w, QStringLiteral("orders"), gfDelete);
    QTest::keyClick(w->dgGrants, Qt::Key_Return);
    auto *picker = w->dgGrants->findChild<QComboBox *>(QStringLiteral("GrantValuePicker"));
    ASSERT_NE(picker, nullptr) << "Enter shows the cell's editor";
    // The item index equals the cell value, so 2 means granted with the option. Setting the index
    // from code does not emit activated, hence the explicit signal.
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    EXPECT_TRUE(WaitUntil([&] { return CellsOf(w, QStringLiteral("orders"))[gfDelete] == 2; }));
    Reloaded(w);
    EXPECT_EQ(ServerCells(ShowGrants(account), Quoted(db.name()) + ".`orders`")[gfDelete], 2);

    // "1" on a cell that shows 2 grants again; the option stays, on the server too.
    w->PickCellValue(1);
    EXPECT_EQ(CellsOf(w, QStringLiteral("orders"))[gfDelete], 2);
    Reloaded(w);
    EXPECT_EQ(CellsOf(w, QStringLiteral("orders"))[gfDelete], 2);
    // 0 takes the privilege away from a cell showing 2 in one step, without passing through 1.
    w->PickCellValue(0);
    EXPECT_EQ(CellsOf(w, QStringLiteral("orders"))[gfDelete], 0);
}

// The check boxes of the privilege cells under real clicks, on a window that was not active:
// one click on a box toggles it (granted on the server), a click beside it only focuses the cell,
// a double click toggles once.
TEST_F(GrantManagerTest, ARealClickOnAPrivilegeCheckBoxTogglesIt)
{
    TestAccount account(db, "_click", "pw");
    TfmGrantManager *w = Open(account);
    const tidewell::test::ServerSettings s = tidewell::test::Server();
    w->Host()->Connection().OnLoginPrompt = [s](DbConnection &, QString &Login, QString &Password) {
        Login = s.user;
        Password = s.password;
        return true;
    };
    ErrorBoxes errors;
    const QString on = Quoted(db.name()) + ".`orders`";
    // The rectangle is worked out anew for each click, because a reload in between may have
    // rebuilt the rows. It is in viewport coordinates, as the click needs.
    const auto cellAt = [&](int Field) {
        const QModelIndex at = w->mdFilter->mapFromSource(w->md->index(RowOf(w, "orders"), GrantFieldColumn(Field)));
        return w->dgGrants->visualRect(at);
    };
    const auto serverCell = [&](int Field) {
        Reloaded(w);
        return ServerCells(ShowGrants(account), on)[Field];
    };
    ASSERT_GE(RowOf(w, "orders"), 0);

    // Moves activation away first, so the next click has to activate the window and toggle the box
    // in one go.
    ActivateOtherWindow();
    RealClick(w->dgGrants->viewport(), cellAt(gfSelect).center());
    EXPECT_EQ(CellsOf(w, "orders")[gfSelect], 1);
    EXPECT_EQ(serverCell(gfSelect), 1) << ShowGrants(account).join('\n').toStdString();
    RealClick(w->dgGrants->viewport(), cellAt(gfSelect).center());
    EXPECT_EQ(serverCell(gfSelect), 0) << "a second click revokes";

    // Beside the box: the cell takes the focus, nothing is granted.
    RealClick(w->dgGrants->viewport(), cellAt(gfInsert).topLeft() + QPoint(2, 2));
    EXPECT_EQ(w->dgGrants->currentIndex().column(), GrantFieldColumn(gfInsert));
    EXPECT_EQ(serverCell(gfInsert), 0);

    // A double click on the box, as the window system delivers it.
    QWindow *window = w->window()->windowHandle();
    // The event is sent to the native window, so the point goes from viewport to global to window
    // coordinates. If both presses toggled, the cell would end at 0 again; 1 shows a single
    // toggle.
    const QPoint at = window->mapFromGlobal(w->dgGrants->viewport()->mapToGlobal(cellAt(gfUpdate).center()));
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(CellsOf(w, "orders")[gfUpdate], 1);
    EXPECT_EQ(serverCell(gfUpdate), 1);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join('\n').toStdString();
}

TEST_F(GrantManagerTest, RefusedGrantShowsTheErrorAndChangesNothing)
{
    TestAccount account(db, "_refused", "pw");
    TfmGrantManager *w = Open(account);
    // Dropped behind the window's back: the row is still listed, but the server refuses a grant on
    // it.
    db.exec("DROP TABLE customers");
    Focus(w, QStringLiteral("customers"), gfSelect);
    // Must exist before the refused command, whose modal box would otherwise wait for an answer
    // forever.
    ErrorBoxes errors;
    EXPECT_FALSE(w->GrantPrivileges(gfSelect, false));
    EXPECT_TRUE(WaitUntil([&] { return !errors.texts.isEmpty(); }));
    EXPECT_TRUE(errors.texts.join(' ').contains("customers")) << errors.texts.join('\n').toStdString();
    EXPECT_EQ(CellsOf(w, QStringLiteral("customers")), Cells{}) << "no cell written";
    EXPECT_FALSE(w->Timer->isActive()) << "no reload started";
    // Through the key, too.
    QTest::keyClick(w->dgGrants, Qt::Key_Space);
    EXPECT_TRUE(WaitUntil([&] { return errors.texts.size() == 2; }));
    EXPECT_EQ(CellsOf(w, QStringLiteral("customers")), Cells{});
    EXPECT_FALSE(w->Timer->isActive());
}

// A login that may not read the accounts: the window says why once, lists no account and reads no
// grants it would be refused again.
TEST_F(GrantManagerTest, ALoginThatMayNotReadTheAccountsIsToldWhyOnce)
{
    TestAccount limited(db, "_noacc", "pw");
    // A grant on one table lets the account connect to the database and see that table, but gives
    // it no right to read the server's account tables.
    db.exec(QStringLiteral("GRANT SELECT ON `%1`.customers TO '%2'@'%'").arg(db.name(), limited.name()));
    TMyDatabase *reader = repository.AddDatabase();
    reader->SetAlias(QStringLiteral("reader"));
    ConfigureRegistration(reader, db.name());
    reader->SetLogin(limited.name());
    reader->SetPassword(limited.password());
    ASSERT_TRUE(reader->Connect());
    ErrorBoxes errors;
    TfmGrantManager *w = ShowGrantManager(reader);
    ASSERT_NE(w, nullptr);
    // The box comes up while the window opens, so the count is final here. Loading grants after
    // the refused account list would have added a second text.
    ASSERT_EQ(errors.texts.size(), 1) << errors.texts.join('\n').toStdString();
    EXPECT_TRUE(errors.texts.first().startsWith(QStringLiteral("SELECT command denied"))) << errors.texts.first().toStdString();
    EXPECT_EQ(w->tlUsers->topLevelItemCount(), 0);
    EXPECT_GE(RowOf(w, QStringLiteral("customers")), 0) << "the objects are still listed";
    // TearDown disconnects only the fixture's own database, so this window is deleted here, before
    // its connection is closed.
    delete w;
    reader->Disconnect();
}

TEST_F(GrantManagerTest, DatabaseRowGrantsThatDatabaseOnly)
{
    // The two names differ only where the first has an underscore. Unescaped, that underscore
    // would match any one character, so a grant on "..._my_db" would also open "..._myxdb".
    const QString mine = MakeDatabase(db.name() + "_my_db");
    const QString lookalike = MakeDatabase(db.name() + "_myxdb");
    TMyDatabase *registered = repository.AddDatabase();
    registered->SetAlias(QStringLiteral("mine"));
    ConfigureRegistration(registered, mine);
    TestAccount account(db, "_wild", "pw");
    TfmGrantManager *w = Open(account);
    w->Host()->Connection().OnLoginPrompt = [](DbConnection &, QString &, QString &) { return true; };
    PickNode(w, {FormatHostAndPort(database->GetHost(), database->GetPort())});
    Reloaded(w);
    Focus(w, mine, gfSelect);
    ErrorBoxes errors;
    ASSERT_TRUE(w->ChangeFocusedPrivilege(true, false)) << errors.texts.join('\n').toStdString();
    Reloaded(w);
    EXPECT_EQ(CellsOf(w, mine)[gfSelect], 1) << "the escaped grant is matched back to its row";
    EXPECT_EQ(CellsOf(w, db.name())[gfSelect], 0);
    EXPECT_TRUE(CanConnect(account.name(), account.password(), mine));
    EXPECT_FALSE(CanConnect(account.name(), account.password(), lookalike)) << "no wildcard grant";
}

TEST_F(GrantManagerTest, ExtractedGrantsOfOneAndOfAllAccounts)
{
    // The suffixes _a_ and _b_ fix the order of the two accounts in the list, which the last
    // checks rely on.
    TestAccount holder(db, "_a_holder", "pw");
    TestAccount bare(db, "_b_bare", "pw");
    db.exec(QStringLiteral("GRANT SELECT ON `%1`.`orders` TO '%2'@'%'").arg(db.name(), holder.name()));
    TfmGrantManager *w = Open(holder);
    // Line ends are reduced to a single newline so that the texts compare alike on each platform.
    // Without a script window the result is empty.
    const auto scriptText = [] {
        TfmSQLScript *script = SQLScriptWindow();
        return script ? script->frmEdit->GetEditorText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")) : QString();
    };
    w->bbExtractUser->trigger();
    EXPECT_EQ(scriptText(), QStringLiteral("# Grant privileges for user '%1'@'%'\n"
                                           "GRANT SELECT ON `%2`.`orders` TO '%1'@'%';")
                                .arg(holder.name(), db.name()));
    EXPECT_FALSE(SQLScriptWindow()->Saved()) << "handed over as modified";

    PickAccount(w, bare.name());
    // The first extraction left the script modified, so it is marked saved before the next one
    // replaces the text.
    SQLScriptWindow()->SetSaved(true);
    w->bbExtractUser->trigger();
    EXPECT_EQ(scriptText(), QStringLiteral("# Grant privileges for user '%1'@'%'\nGRANT USAGE ON *.* TO '%1'@'%';")
                                .arg(bare.name()));

    SQLScriptWindow()->SetSaved(true);
    w->bbExtractUsers->trigger();
    const QString all = scriptText();
    // One header per account, so the count must equal the number of accounts the window has
    // loaded, including those the test did not create.
    EXPECT_EQ(all.count(QStringLiteral("# Grant privileges for user ")), w->Host()->Users()->Count());
    const qsizetype first = all.indexOf(QStringLiteral("user '%1'@'%'").arg(holder.name()));
    const qsizetype second = all.indexOf(QStringLiteral("user '%1'@'%'").arg(bare.name()));
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first) << "in the account list's order";
    EXPECT_TRUE(all.endsWith(QStringLiteral("\n\n")));
}

TEST_F(GrantManagerTest, OpenersReachTheOneWindow)
{
    // The openers are shared by the whole process. Copies are kept and put back at the end, so
    // later tests find them as they were.
    const TShellOpeners savedShell = ShellOpeners();
    const TTableEditorOpeners savedEditor = TableEditorOpeners();
    InstallGrantManagerOpeners();
    ASSERT_TRUE(ShellOpeners().ShowGrantManager && ShellOpeners().ShowObjectGrants && TableEditorOpeners().ShowObjectGrants);
    TableEditorOpeners().ShowObjectGrants(database, QStringLiteral("customers"));
    TfmGrantManager *w = GrantManagerWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->edFilter->text(), QStringLiteral("customers"));
    EXPECT_TRUE(ShellOpeners().GrantManager(w));
    EXPECT_EQ(ShellOpeners().DatabaseSelectorText(w), w->btvDatabases->Text());
    // A call without a database, while the window is open, must leave the same window in place.
    ShellOpeners().ShowGrantManager(nullptr);
    EXPECT_EQ(GrantManagerWindow(), w);
    ShellOpeners() = savedShell;
    TableEditorOpeners() = savedEditor;
}
