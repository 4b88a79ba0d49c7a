/*
 * Checks the duplication of a database object at two levels. The first tests feed CREATE
 * statements as plain strings to the functions that swap the object's name, drop foreign key names
 * and redirect self-references, so they need no server. The later ones share a fixture with two
 * databases on a live server and drive the real dialog: an answerer is queued first, then the
 * modal call runs, and the answerer reads or edits the script and clicks a button. The database
 * pointer passed in names the source and comes back naming the place of the copy, so tests reset
 * it before each run. Results are then read from the server itself and not from the dialog.
 */
#include "editors/DuplicateF.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "model/MySQLRepository.h"
#include "shell/CommonFuncs.h"
#include "shell/OkCancelFr.h"
#include "sql/MySQLMemo.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/DatabaseTraits.h"
#include "tests/model/MySQLFixtures.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// ReplaceObjectName changes the name of the object being created and should leave equal names of
// columns and keys alone. How far it can tell them apart depends on the quoting in the script and
// on the traits passed in.
TEST(DuplicateName, TheObjectsOwnNameIsReplaced)
{
    // With the first trait object the new name is written in backticks; with the second it stays
    // bare unless it needs quotes; the third stands for a server that has no backticks at all.
    const Traits current(true, 101106), unquoted(false, 101106), old(false, 32305);
    struct Case {
        const char *name;
        QString script, source, target;
        const Traits *traits;
        QString expected;
    };
    // Where backticks are possible, the first exact match is replaced. In the first row `orders`
    // occurs three times and only the one after CREATE TABLE changes. In the second row the table
    // is `Orders`, which does not match orders, so the first match is the column and that becomes
    // `copy`. Without backticks each orders standing between blanks changes, the column included.
    // Names are passed unescaped: we`ird is looked up as `we``ird`.
    const Case cases[] = {
        {"a column of the same name keeps it", "CREATE TABLE `orders` (\n  `orders` int,\n  KEY `orders` (`orders`)\n);",
         "orders", "orders_copy", &current, "CREATE TABLE `orders_copy` (\n  `orders` int,\n  KEY `orders` (`orders`)\n);"},
        {"case counts", "CREATE TABLE `Orders` (`orders` int);", "orders", "copy", &current,
         "CREATE TABLE `Orders` (`copy` int);"},
        {"a backtick in either name", "CREATE TABLE `we``ird` (`id` int);", "we`ird", "new`one", &current,
         "CREATE TABLE `new``one` (`id` int);"},
        {"a blank in the name", "CREATE TABLE `my t` (`my` int, `t` int);", "my t", "your t", &current,
         "CREATE TABLE `your t` (`my` int, `t` int);"},
        {"a function", "CREATE FUNCTION `f` RETURNS STRING SONAME 'f.so';", "f", "g", &current,
         "CREATE FUNCTION `g` RETURNS STRING SONAME 'f.so';"},
        {"unquoted on a server with backticks: the first place only", "CREATE TABLE orders ( orders int );",
         "orders", "orders_copy", &unquoted, "CREATE TABLE orders_copy ( orders int );"},
        {"a server without backticks: every place between blanks", "CREATE TABLE orders ( orders int );", "orders",
         "orders_copy", &old, "CREATE TABLE orders_copy ( orders_copy int );"},
        {"a new name that needs quotes gets them", "CREATE TABLE orders (id int);", "orders", "new one", &unquoted,
         "CREATE TABLE `new one` (id int);"},
    };
    for (const Case &c : cases) {
        // Puts the row's name into each failure message, since all rows share the same expectation
        // line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaceObjectName(c.script, c.source, c.target, c.traits), c.expected);
    }
}

// Within one database InnoDB does not accept the same foreign key name twice, so a copy that kept
// the names would clash with its source. Without a name the server makes up one of its own.
TEST(DuplicateName, ForeignKeyNamesAreLeftToTheServer)
{
    // The word CONSTRAINT goes together with the name and the blank after it, while FOREIGN KEY
    // keeps its letter case. A doubled backtick, as in `fk``1`, belongs to the name and does not
    // end it. CONSTRAINT directly followed by FOREIGN KEY has no name to drop, and a CHECK
    // constraint keeps its name.
    const struct {
        const char *name;
        QString script, expected;
    } cases[] = {
        {"quoted names, case", "CREATE TABLE `c` (\n  `p` int,\n  CONSTRAINT `fk``1` FOREIGN KEY (`p`) REFERENCES `p` (`id`),\n"
                               "  constraint fk2 foreign key (`p`) REFERENCES `p` (`id`)\n);",
         "CREATE TABLE `c` (\n  `p` int,\n  FOREIGN KEY (`p`) REFERENCES `p` (`id`),\n  foreign key (`p`) REFERENCES `p` (`id`)\n);"},
        {"unnamed and check constraints stay", "CREATE TABLE c (p int, CONSTRAINT FOREIGN KEY (p) REFERENCES p (id), CONSTRAINT ck CHECK (p > 0));",
         "CREATE TABLE c (p int, CONSTRAINT FOREIGN KEY (p) REFERENCES p (id), CONSTRAINT ck CHECK (p > 0));"},
        {"words inside a comment or a string stay",
         "CREATE TABLE c (p int COMMENT 'CONSTRAINT x FOREIGN KEY' /* CONSTRAINT y FOREIGN KEY */)",
         "CREATE TABLE c (p int COMMENT 'CONSTRAINT x FOREIGN KEY' /* CONSTRAINT y FOREIGN KEY */)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithoutForeignKeyNames(c.script), c.expected);
    }
}

// A table that refers to itself must give a copy that refers to the copy; otherwise the new rows
// would be checked against the source table.
TEST(DuplicateName, AReferenceToTheTableItselfBecomesOneToTheCopy)
{
    const Traits current(true, 101106);
    // The scripts already create `staff`, so this step works on text whose own table name has been
    // replaced. Only the name after REFERENCES counts: column `e` stays while REFERENCES `e`
    // becomes `staff`. The qualifier `db` is dropped along with the old name, so the reference
    // resolves in whichever database the script runs. A bare E differs from e and stays.
    const struct {
        const char *name;
        QString script, expected;
    } cases[] = {
        {"a self-reference; a column of that name and another table's reference stay",
         "CREATE TABLE `staff` (`e` int, FOREIGN KEY (`e`) REFERENCES `e` (`id`), FOREIGN KEY (`m`) REFERENCES `o` (`id`))",
         "CREATE TABLE `staff` (`e` int, FOREIGN KEY (`e`) REFERENCES `staff` (`id`), FOREIGN KEY (`m`) REFERENCES `o` (`id`))"},
        {"qualified by its own database", "CREATE TABLE s (m int, FOREIGN KEY (m) REFERENCES `db`.`e` (id))",
         "CREATE TABLE s (m int, FOREIGN KEY (m) REFERENCES `staff` (id))"},
        {"qualified by another database", "CREATE TABLE s (m int, FOREIGN KEY (m) REFERENCES other.e (id))",
         "CREATE TABLE s (m int, FOREIGN KEY (m) REFERENCES other.e (id))"},
        {"unquoted (the copy quoted as the option says), letter case counting", "CREATE TABLE s (m int, FOREIGN KEY (m) references e (id), FOREIGN KEY (m) REFERENCES E (id))",
         "CREATE TABLE s (m int, FOREIGN KEY (m) references `staff` (id), FOREIGN KEY (m) REFERENCES E (id))"},
        {"in a comment or a string it stays", "CREATE TABLE s (m int COMMENT 'REFERENCES e' /* REFERENCES e */)",
         "CREATE TABLE s (m int COMMENT 'REFERENCES e' /* REFERENCES e */)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments after the script are the old name, the new name, the source's own
        // database, which decides whether a qualified reference is a self-reference, and the
        // traits that decide the quoting.
        EXPECT_EQ(WithSelfReferencesRenamed(c.script, "e", "staff", "db", &current), c.expected);
    }
    // The old name is given unescaped and must be found in its doubled form; the new one contains
    // a blank.
    EXPECT_EQ(WithSelfReferencesRenamed("CREATE TABLE x (m int, FOREIGN KEY (m) REFERENCES `we``ird` (id))", "we`ird",
                                        "new one", "db", &current),
              "CREATE TABLE x (m int, FOREIGN KEY (m) REFERENCES `new one` (id))")
        << "names that need quotes";
}

// Holds two server databases, both registered in one repository: the source of the copies and a
// second possible target. It also records what is committed through a database's change log, so
// that tests can show that a copy does not go that way.
class DuplicateOnServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion leaves SetUp at once, so nothing below runs without a server.
        ASSERT_TRUE(tidewell::test::HaveServer());
        // Table, column and index column share the name orders on purpose: a replacement that went
        // too far would show in the copy's columns.
        sandbox.exec("CREATE TABLE orders (id INT PRIMARY KEY, orders VARCHAR(10), KEY k (orders))");
        sandbox.exec("CREATE TABLE customers (id INT)");
        sandbox.exec("CREATE TABLE `we``ird t` (id INT)");
        db = Register("Sales", sandbox.name());
        other = Register("Archive", archive.name());
        ASSERT_TRUE(db->Connect());
        ASSERT_TRUE(other->Connect());
        // Comes after the connection and the CREATE statements above. Tests that create further
        // tables call it again before they open the dialog.
        db->GetTables(true);
        // This registration lives outside the fixture and is what the dialog offers as targets, so
        // TearDown has to take it back.
        SetRegisteredDatabases(repository.Databases());
        // Notes the change log's SQL before each commit. An empty list afterwards means that no
        // commit of that kind was started.
        repository.OnBeforeCommit = [this](TMetaObject *Sender, bool &) {
            committed << static_cast<TMyDatabase *>(Sender)->GetAlterSQL();
        };
    }
    // Runs before the members are destroyed, so the registration never points into a repository
    // that is gone.
    void TearDown() override { SetRegisteredDatabases(nullptr); }

    // The alias and the server's database name are separate: the dialog lists an entry as the
    // alias followed by the name in brackets, which is why tests can find an entry by its alias
    // alone.
    TMyDatabase *Register(const QString &alias, const QString &name)
    {
        TMyDatabase *d = repository.AddDatabase();
        d->SetAlias(alias);
        ConfigureRegistration(d, name);
        return d;
    }

    // Runs the dialog; Act answers it.
    bool Duplicate(int type, const QString &source, const QString &target, TMyDatabase *&database,
                   std::function<void(TfmDuplicate *)> act)
    {
        // Must be queued before the next call, because that call does not return until the dialog
        // has closed.
        modaldriver::OnNextModal<TfmDuplicate>(std::move(act));
        // The reference is both input and output: it enters as the source database and leaves as
        // the one that received objects, or null when nothing was made.
        return DuplicateObject(type, source, target, database);
    }

    // Members are destroyed in reverse order, so the two server databases outlive the repository
    // whose connections use them.
    tidewell::test::TestDatabase sandbox;
    tidewell::test::TestDatabase archive;
    TMyRepository repository;
    TMyDatabase *db = nullptr;
    TMyDatabase *other = nullptr;
    // One entry for each commit seen by the hook set in SetUp.
    QStringList committed;
};

TEST_F(DuplicateOnServer, ATableIsCopiedUnderItsNewName)
{
    QTemporaryDir logs;
    // Switched on for this test so that the executed script can be compared with the text the
    // dialog showed.
    db->MetaLog = true;
    db->MetaLogFile = logs.filePath(QStringLiteral("meta.log"));
    TMyDatabase *target = db;
    QString shown;
    EXPECT_TRUE(Duplicate(1, "orders", "orders_copy", target, [&](TfmDuplicate *f) {
        EXPECT_EQ(f->windowTitle(), "Duplicate object [orders]");
        // The list shows the name of the copy, not that of the source.
        ASSERT_EQ(f->tlSubObjects->topLevelItemCount(), 1);
        EXPECT_EQ(f->tlSubObjects->topLevelItem(0)->text(0), "orders_copy");
        EXPECT_EQ(f->cbDatabases->currentText(), "Sales [" + sandbox.name() + "]");
        EXPECT_EQ(f->cbDatabases->count(), 2);
        // Kept for after the dialog has closed, when the form can no longer be asked.
        shown = f->smmEdit->text();
        f->frmOkCancel->buOK->click();
    }));
    EXPECT_EQ(target, db);
    EXPECT_TRUE(shown.startsWith("CREATE TABLE `orders_copy`")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("--")) << shown.toStdString(); // no comment block
    // The copy's own statements ran, not a commit of the database's change log; the column kept
    // its name.
    EXPECT_EQ(committed, QStringList());
    QFile log(db->MetaLogFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "the metadata log keeps what the copy ran";
    // The log must hold the script word for word, which ties what ran to what the user saw.
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(shown));
    EXPECT_EQ(sandbox.column("SHOW COLUMNS FROM orders_copy"), (QStringList{"id", "orders"}));
    // An index name need only be unique within its table, so k is carried over unchanged.
    EXPECT_EQ(sandbox.scalar("SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = DATABASE() "
                             "AND table_name = 'orders_copy' AND index_name = 'k'"),
              "1");
    EXPECT_FALSE(db->IsModified());
}

TEST_F(DuplicateOnServer, ATableWithANamedForeignKeyIsCopiedWithConstraintNamesOfItsOwn)
{
    // The explicit constraint name is the point here: it is already taken in this database when
    // the copy is created.
    sandbox.exec("CREATE TABLE lines_ (id INT PRIMARY KEY, order_id INT, "
                 "CONSTRAINT fk_lines_orders FOREIGN KEY (order_id) REFERENCES orders (id))");
    db->GetTables(true);
    // Gives one string for each foreign key, its name and the table it refers to, such as
    // fk_lines_orders>orders.
    const auto constraints = [&](const QString &table) {
        return sandbox.column(QStringLiteral("SELECT CONCAT(constraint_name, '>', referenced_table_name) FROM "
                                             "information_schema.referential_constraints WHERE constraint_schema = "
                                             "DATABASE() AND table_name = '%1'")
                                  .arg(table));
    };
    // The second round shows that the names the server made for the first copy do not get in the
    // way of another copy.
    for (const QString copy : {"lines_copy", "lines_copy2"}) {
        SCOPED_TRACE(copy.toStdString());
        TMyDatabase *target = db;
        EXPECT_TRUE(Duplicate(1, "lines_", copy, target, [&](TfmDuplicate *f) { f->frmOkCancel->buOK->click(); }));
        const QStringList made = constraints(copy);
        ASSERT_EQ(made.size(), 1) << made.join(',').toStdString();
        EXPECT_TRUE(made[0].endsWith(">orders")) << made[0].toStdString();
        EXPECT_FALSE(made[0].startsWith("fk_lines_orders>")) << made[0].toStdString();
    }
    // The source keeps its constraint under the old name.
    EXPECT_EQ(constraints("lines_"), QStringList{"fk_lines_orders>orders"});
}

TEST_F(DuplicateOnServer, ASelfReferenceOfTheCopyReferencesTheCopy)
{
    // One foreign key points to the table itself and one to another table, so a single copy shows
    // both that the first is redirected and that the second is not.
    sandbox.exec("CREATE TABLE employees (id INT PRIMARY KEY, manager_id INT, customer_id INT, "
                 "FOREIGN KEY (manager_id) REFERENCES employees (id), FOREIGN KEY (customer_id) REFERENCES orders (id))");
    db->GetTables(true);
    // Into the same database and into another one (which has its own orders to refer to).
    archive.exec("CREATE TABLE orders (id INT PRIMARY KEY)");
    for (TMyDatabase *into : {db, other}) {
        tidewell::test::TestDatabase &where = into == db ? sandbox : archive;
        SCOPED_TRACE(where.name().toStdString());
        // The source is the same in both rounds; only the choice made in the dialog differs.
        TMyDatabase *target = db;
        QString shown, error;
        // A refusal (a reference to a table the target lacks) is shown, and the dialog stays.
        modaldriver::ModalAnswerer<TMessageForm> refusal([&](TMessageForm *box) {
            // Keeps the text of the message so that a refusal appears in the test output instead
            // of only as a failed copy.
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("Message")))
                error = label->text();
            box->done(mrOk);
        });
        EXPECT_TRUE(Duplicate(1, "employees", "staff", target, [&](TfmDuplicate *f) {
            // Matches on the start of the entry because the database name in brackets follows the
            // alias.
            f->cbDatabases->setCurrentIndex(f->cbDatabases->findText(into->Alias(), Qt::MatchStartsWith));
            shown = f->smmEdit->text();
            f->frmOkCancel->buOK->click();
            // Gives the event loop time to close the form after OK. If it is still open, the
            // script was refused, and Cancel ends the modal call so that the test fails instead of
            // hanging.
            QTest::qWait(50);
            if (f->isVisible())
                f->frmOkCancel->buCancel->click();
        }));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(target, into);
        // Reads the definition back from the server, so the check covers the table that exists and
        // not just the script.
        const QString created = where.rows("SHOW CREATE TABLE staff").join(QLatin1Char(' '));
        EXPECT_TRUE(created.contains("FOREIGN KEY (`manager_id`) REFERENCES `staff` (`id`)")) << created.toStdString();
        EXPECT_TRUE(created.contains("FOREIGN KEY (`customer_id`) REFERENCES `orders` (`id`)")) << created.toStdString();
        EXPECT_TRUE(shown.startsWith("CREATE TABLE `staff`")) << shown.toStdString();
    }
    // The copy must not have altered the source's own reference.
    const QString original = sandbox.rows("SHOW CREATE TABLE employees").join(QLatin1Char(' '));
    EXPECT_TRUE(original.contains("REFERENCES `employees` (`id`)")) << original.toStdString();
}

TEST_F(DuplicateOnServer, AnOddNameGoesToAnotherDatabaseAndAnEditedScriptRunsAsEdited)
{
    TMyDatabase *target = db;
    // The name is passed as the user would type it, with a single backtick; the script must show
    // it doubled.
    EXPECT_TRUE(Duplicate(1, "we`ird t", "copy`of it", target, [&](TfmDuplicate *f) {
        EXPECT_TRUE(f->smmEdit->text().startsWith("CREATE TABLE `copy``of it`")) << f->smmEdit->text().toStdString();
        f->cbDatabases->setCurrentIndex(f->cbDatabases->findText("Archive", Qt::MatchStartsWith));
        f->frmOkCancel->buOK->click();
    }));
    // Choosing another entry in the dialog changes the caller's pointer from the source to the
    // chosen database.
    EXPECT_EQ(target, other);
    EXPECT_EQ(archive.column("SHOW TABLES"), QStringList{"copy`of it"});

    // The previous call left this pointing to the other database, so it is set back to the source.
    target = db;
    EXPECT_TRUE(Duplicate(1, "customers", "customers_copy", target, [&](TfmDuplicate *f) {
        QString text = f->smmEdit->text();
        // After this the script names a different table from the one asked for, which shows that
        // the edited text is what runs.
        text.replace("`customers_copy`", "`customers_edited`");
        f->smmEdit->setText(text);
        f->frmOkCancel->buOK->click();
    }));
    const QStringList tables = sandbox.column("SHOW TABLES");
    EXPECT_TRUE(tables.contains("customers_edited"));
    EXPECT_FALSE(tables.contains("customers_copy"));
}

TEST_F(DuplicateOnServer, ARefusedScriptKeepsTheDialogOpen)
{
    // A function the server lists but whose library it cannot load.
    const QString fn = "tw_fake_" + sandbox.name().right(8);
    // Loadable functions belong to the whole server and not to one database, so the name carries
    // the end of the sandbox's name to keep it apart from others.
    const tidewell::test::StandInFunction standIn(sandbox, fn, 0, QStringLiteral("tw_missing_lib.so"), QStringLiteral("function"));

    // The refused statement is named by its number and first line, with the server's reason; a
    // script edited into several keeps the statements before the refused one.
    struct Case {
        const char *name;
        int type;
        QString source, target;
        QString appended; // typed at the script's end
        QString says;     // the error's start
    };
    // The first two rows fail on their only statement. The third begins its addition with a
    // semicolon to end the generated statement: customers_copy is created first, then orders is
    // refused because it exists. For the missing library only the fixed start of the message is
    // compared.
    for (const Case &c : {Case{"the name exists", 1, "orders", "customers", {},
                               "Statement 1 of the script was refused: CREATE TABLE `customers`"},
                          Case{"the library is missing", 2, fn, fn + "_2", {}, "Statement 1 of the script was refused: "},
                          Case{"the second statement", 1, "customers", "customers_copy", ";\nCREATE TABLE orders (id INT)",
                               "Statement 2 of the script was refused: CREATE TABLE orders (id INT)\n\nTable 'orders' "
                               "already exists"}}) {
        SCOPED_TRACE(c.name);
        TMyDatabase *target = db;
        QString error, before, after;
        bool stillOpen = false;
        int logBefore = -1, logAfter = -1;
        EXPECT_FALSE(Duplicate(c.type, c.source, c.target, target, [&](TfmDuplicate *f) {
            f->smmEdit->setText(f->smmEdit->text() + c.appended);
            before = f->smmEdit->text();
            logBefore = db->ModifyList().Count();
            // Queued inside the first answerer and before the click, since the message box opens
            // on top of the dialog that is still running.
            modaldriver::OnNextModal<TMessageForm>([&](TMessageForm *box) {
                if (auto *label = box->findChild<QLabel *>(QStringLiteral("Message")))
                    error = label->text();
                box->done(mrOk);
            });
            f->frmOkCancel->buOK->click();
            // The form closes from its event loop: the box and the kept dialog show there.
            EXPECT_TRUE(modaldriver::WaitUntil([&] { return !error.isEmpty(); }));
            // The dialog gets a moment in which it could still close, so that the visibility read
            // next means it really stayed.
            QTest::qWait(50);
            stillOpen = f->isVisible();
            after = f->smmEdit->text();
            logAfter = db->ModifyList().Count();
            // The kept dialog has to be ended by hand, otherwise the modal call would not return.
            f->frmOkCancel->buCancel->click();
        }));
        EXPECT_TRUE(stillOpen);
        EXPECT_TRUE(error.startsWith(c.says)) << error.toStdString();
        // Handed back: the database where statements before the refused one made objects.
        EXPECT_EQ(target, c.appended.isEmpty() ? nullptr : db);
        // The user's text, including the typed addition, must survive the refusal.
        EXPECT_EQ(after, before);
        // A refused script must not be left behind as a pending change.
        EXPECT_EQ(logAfter, logBefore);
        EXPECT_TRUE(before.contains(c.target)) << before.toStdString();
    }
    EXPECT_FALSE(sandbox.column("SHOW TABLES").contains("customers_2"));
    // Left by the third row: the server does not undo a CREATE TABLE when a later statement fails.
    EXPECT_TRUE(sandbox.column("SHOW TABLES").contains("customers_copy"));
}

// What other windows have pending stays theirs: a change waiting in the database's change log is
// neither run nor dropped, and a row posted on the session the data views share stays
// uncommitted (its Rollback still undoes it); only the copy is made.
TEST_F(DuplicateOnServer, OtherWindowsPendingChangesAreLeftAlone)
{
    const QString pending = QStringLiteral("ALTER TABLE customers ADD COLUMN note INT");
    // Stands for a change made in another window and not yet applied.
    db->AddPendingSQL(pending);
    DbSession &shared = db->Transaction();
    ASSERT_TRUE(shared.Connect());
    // Without this and the transaction below, the insert would be final at once and the Rollback
    // at the end would prove nothing.
    shared.SetAutoCommit(false);
    shared.StartTransaction();
    DbQuery(&shared).Execute(QStringLiteral("INSERT INTO customers VALUES (7)"));
    TMyDatabase *target = db;
    QString error;
    // Stays ready during the whole copy, so an unexpected message box is closed and its text
    // reported.
    modaldriver::ModalAnswerer<TMessageForm> refusal([&](TMessageForm *box) {
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("Message")))
            error = label->text();
        box->done(mrOk);
    });
    EXPECT_TRUE(Duplicate(1, "orders", "orders_copy", target, [&](TfmDuplicate *f) {
        f->frmOkCancel->buOK->click();
        QTest::qWait(50);
        if (f->isVisible())
            f->frmOkCancel->buCancel->click();
    }));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(sandbox.column("SHOW TABLES").contains("orders_copy"));
    EXPECT_EQ(sandbox.column("SHOW COLUMNS FROM customers"), QStringList{"id"}) << "the pending change did not run";
    ASSERT_EQ(db->ModifyList().Count(), 1) << "the pending change is still there";
    // Compares the text as well as the count, so a replaced entry would be noticed too.
    EXPECT_EQ(db->ModifyList().Items(0).Text, pending);
    EXPECT_TRUE(committed.isEmpty());
    // Comes only after the copy. CREATE TABLE commits the open transaction of the session it runs
    // on, so had the copy used this session, the row would survive the rollback and the count
    // would be 1.
    shared.Rollback();
    EXPECT_EQ(sandbox.scalar("SELECT COUNT(*) FROM customers WHERE id = 7"), "0") << "the posted row was not committed";
}

TEST_F(DuplicateOnServer, OkNeedsATargetAndTheEditorKeepsEnterAndEscape)
{
    // Done before the form is prepared, so that it opens without a usable source to preselect.
    db->Disconnect();
    // The form is created and shown directly here, not through the modal call, so its state can be
    // checked step by step.
    std::unique_ptr<TfmDuplicate> f(CreateForm<TfmDuplicate>());
    f->Prepare(1, "orders", "orders_copy", db);
    f->show();
    // Focus and key events need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    // The source database is not connected, so nothing is selected.
    EXPECT_EQ(f->cbDatabases->currentIndex(), -1);
    EXPECT_FALSE(f->frmOkCancel->buOK->isEnabled());
    // Choosing an entry is what enables OK; here it resolves to the Archive database.
    f->cbDatabases->setCurrentIndex(0);
    EXPECT_TRUE(f->frmOkCancel->buOK->isEnabled());
    EXPECT_EQ(f->TargetDatabase(), other);

    f->smmEdit->setFocus();
    // Taken before the keys so that Return can be seen as exactly one added line.
    const int lines = f->smmEdit->lines();
    QTest::keyClick(f->smmEdit, Qt::Key_Return);
    QTest::keyClick(f->smmEdit, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->smmEdit->lines(), lines + 1);
    // OK was enabled with this database as its target, so an empty list shows that Return did not
    // trigger it.
    EXPECT_TRUE(archive.column("SHOW TABLES").isEmpty());
}

} // namespace
