// The Transfer Database wizard: its destination lists and option rules offscreen, and transfers
// between databases of the test server seen through the SQL monitor.
#include "editors/wizards/TransferDBF.h"

#include "kit/SoExpertTree.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/RadioGroup.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbQuery.h"
#include "platform/registry/Registry.h"
#include "shell/RegisterDB.h"
#include "shell/SelectObjectsFr.h"
#include "tests/editors/EditorDialogFixtures.h"
#include "tests/editors/wizards/DatabaseObjectsFixtures.h"
#include "tests/support/OwnServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>

#include <memory>

namespace {

// One cell of a query's first row on a fixture's connection.
QString Cell(tidewell::test::TestDatabase &In, const QString &Sql, int Column)
{
    // The query goes through the fixture's raw handle. An SQL error comes back as text beginning
    // "<error> ", so a failed statement shows in the comparison that used it, and a test can
    // expect a refusal by its text, as the CALL under a missing definer does.
    MYSQL *h = In.handle();
    const QByteArray sql = Sql.toUtf8();
    if (mysql_real_query(h, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        return QStringLiteral("<error> ") + QString::fromUtf8(mysql_error(h));
    // mysql_store_result gives null for a statement without a result set as well as on failure.
    // Both then end as "<no row>", which stays distinct from "<null>", an SQL NULL in a row that
    // exists.
    MYSQL_RES *res = mysql_store_result(h);
    MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr;
    // The row's pointers belong to the result, so the text is copied into a QString before the
    // result is freed. Column is not checked against the column count: the caller must ask for one
    // that the statement returns.
    const QString text = row ? QString::fromUtf8(row[Column] ? row[Column] : "<null>") : QStringLiteral("<no row>");
    if (res)
        mysql_free_result(res);
    return text;
}

// Makes a name usable as an identifier in SQL: a backtick inside is doubled and the whole is put
// between backticks. The name a`b c becomes `a``b c`. Names that go into a quoted SQL string, as
// in the information_schema queries, must not pass through here.
QString Quoted(const QString &Name)
{
    return QLatin1Char('`') + QString(Name).replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

// SHOW CREATE TABLE answers one row, the table's name in column 0 and its CREATE statement in
// column 1. The table is looked up in the connection's current database, so the same name can be
// read on the source and on the copy.
QString CreateText(tidewell::test::TestDatabase &In, const QString &Table)
{
    return Cell(In, QStringLiteral("SHOW CREATE TABLE ") + Quoted(Table), 1);
}

// EXTENDED makes the server read the rows instead of taking a checksum stored with the table, so
// source and copy are compared by content. A table that does not exist yields NULL, read here as
// "<null>", and so does not equal the number of an existing source.
QString Checksum(tidewell::test::TestDatabase &In, const QString &Table)
{
    return Cell(In, QStringLiteral("CHECKSUM TABLE %1 EXTENDED").arg(Quoted(Table)), 1);
}

// The statements that build or fill a destination, by their leading words, as the monitor saw them.
class Statements
{
public:
    // Listening starts with construction and ends with destruction, so the object's scope decides
    // which statements are seen. Tests make it just before the transfer, to keep their own
    // preparations out.
    Statements()
    {
        // The callback holds this, so the object must stay at its address for as long as it is
        // subscribed.
        m_id = DbMonitor::Instance().Subscribe([this](const DbMonitorEvent &e) {
            // Matched at the very start and by case: "DROP TABLE IF EXISTS t" is recorded as "DROP
            // TABLE", while a CREATE PROCEDURE or a statement with something before its first word
            // leaves no entry.
            static const QRegularExpression kinds(QStringLiteral("^(INSERT|CREATE TABLE|DROP TABLE|CREATE DATABASE)"));
            const QRegularExpressionMatch m = kinds.match(e.Sql);
            if (m.hasMatch())
                seen << m.captured(1);
            // Called for each event, also for those that seen does not record, and after the
            // recording. The hook runs inside the monitor's notification, which lets a test act in
            // the middle of a transfer.
            if (OnStatement)
                OnStatement(e);
        });
    }
    // Without this the monitor would call into a destroyed object at the next statement.
    ~Statements() { DbMonitor::Instance().Unsubscribe(m_id); }
    // The leading words in the order the statements were reported; repeats are kept, so the number
    // of INSERT entries is the number of blocks sent.
    QStringList seen;
    // Empty unless a test sets it. Whatever it captures by reference has to outlive the transfer,
    // or the hook has to be cleared first.
    std::function<void(const DbMonitorEvent &)> OnStatement;

private:
    // The subscription's number, needed to end it in the destructor.
    int m_id = 0;
};

// The source is the base fixture's database, reached as db for SQL and as database for its
// registration. The destination is a pair of the same kind: second for SQL and dest for the
// registration that the wizard offers. Tests prepare through db, drive the wizard's own widgets
// and check the outcome through second.
class TransferDBTest : public ConnectedDatabaseTest
{
protected:
    // The base comes first because the repository it provides takes the second registration. dest
    // is configured but not connected here: whether it is connected before a transfer is part of
    // what some tests check, so they call Connect themselves.
    void SetUp() override
    {
        ConnectedDatabaseTest::SetUp();
        dest = repository.AddDatabase();
        dest->SetAlias(QStringLiteral("dest"));
        ConfigureRegistration(dest, second.name());
    }
    // The wizard goes first because it points at registered databases, and dest is disconnected
    // while the repository still has it. Left to the member destructors, the form would outlive
    // the base's TearDown.
    void TearDown() override
    {
        form.reset();
        dest->Disconnect();
        ConnectedDatabaseTest::TearDown();
    }
    // Gives a fresh wizard on its first page. On assignment the previous form is destroyed only
    // after the new one has been constructed, so tests that go through several wizards reset form
    // first to keep the two from overlapping.
    void Make()
    {
        form = std::make_unique<TfmTransferDB>();
        form->Create();
    }
    // The first column of the top-level rows, sorted, so that expectations do not depend on the
    // order in which the list shows them.
    static QStringList Entries(QTreeWidget *List)
    {
        QStringList out;
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            out << List->topLevelItem(i)->text(0);
        out.sort();
        return out;
    }
    // Translates the combo's items back to registrations, in combo order, so that tests compare
    // the databases themselves and not their captions.
    QList<TMyDatabase *> Destinations() const
    {
        QList<TMyDatabase *> out;
        for (int i = 0; i < form->cbRegDBs->count(); ++i)
            out << DatabaseOfItem(form->cbRegDBs, i);
        return out;
    }
    // Moves names from the available list to the selected one, as a user would with the select
    // button. Each name must be in the available list exactly once: one that is already selected
    // fails here. The assertion leaves only this helper, and the calling test goes on.
    static void Pick(TSelectObjectsFrame *Frame, const QStringList &Names)
    {
        for (const QString &name : Names) {
            const auto found = Frame->tlAvailable->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            // The previous name is deselected first, so that one press of the button moves one
            // entry.
            Frame->tlAvailable->clearSelection();
            Frame->tlAvailable->setCurrentItem(found.first());
            found.first()->setSelected(true);
            Frame->buSelectClick();
        }
    }
    // Next to the options page: every object (none picked without AllObjects), and the named data
    // tables (all for none).
    void ToOptions(const QStringList &Data = {}, bool AllObjects = true)
    {
        // Every function of the server is copied, so no other test's stand-in row may be there.
        if (!everyFunction)
            everyFunction.emplace(tidewell::test::ServerFunctionsLock::Mode::Exclusive);
        // The pages that come up depend on the transfer kinds and on where the caller stopped, so
        // the loop acts on whichever page is current. The guard ends it after five steps if the
        // wizard does not advance, and the assertion below then reports the page.
        for (int guard = 0; guard < 5 && form->pcWizard->currentWidget() != form->tsOptions; ++guard) {
            QWidget *page = form->pcWizard->currentWidget();
            // This overrides a choice made on the objects page. A test that picks single objects
            // therefore presses Next itself and calls in from the data page.
            if (page == form->tsMetaObjects)
                form->chSelAll->setChecked(AllObjects);
            if (page == form->tsDataObjects) {
                // Every table comes picked.
                if (!Data.isEmpty()) {
                    // Pick searches the available list, so the tables that came selected have to
                    // be moved back there first.
                    form->fmSelectDataTables->buRemoveAllClick();
                    Pick(form->fmSelectDataTables, Data);
                }
            }
            // A disabled Qt button ignores click(), so a blocked page is reported here by its name
            // instead of being tried again until the guard runs out.
            ASSERT_TRUE(form->buNext->isEnabled()) << page->objectName().toStdString();
            form->buNext->click();
        }
        ASSERT_EQ(form->pcWizard->currentWidget(), form->tsOptions);
    }
    // Transfer, the message boxes answered; their texts.
    QStringList Transfer()
    {
        // Recomputes the action's enabled state before the button is checked and pressed, so that
        // the state seen is not one from before the last change of options.
        form->aTransfer->Update();
        EXPECT_TRUE(form->buFinish->isEnabled());
        // Has to exist before the click: the transfer runs inside click(), and its boxes are
        // answered and collected there. The returned list is empty when the wizard showed none,
        // which is how tests recognise a run without complaints.
        MessageBoxes boxes(mrOk);
        form->buFinish->click();
        return boxes.texts;
    }
    // Empty lines are dropped, so the last entry is the last line with text. Tests often read it
    // with value(size - 1), which gives an empty string for an empty log and so fails a comparison
    // without reading out of range.
    QStringList Log() const { return form->mmOutput->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // Fills in a destination that has no registration. The password is a parameter of its own,
    // apart from the settings, so that a test can pass a wrong one; host, port and login come from
    // s, the main test server by default.
    void TypeDestination(const QString &Database, const QString &Password,
                         const tidewell::test::ServerSettings &s = tidewell::test::Server())
    {
        // Index 1 is the typed-in destination and index 0 the registered one.
        form->rgDestination->SetItemIndex(1);
        form->cbNonRegHosts->setEditText(s.host);
        form->edPort->setValue(int(s.port));
        form->edLogin->setText(s.user);
        form->edPassword->setText(Password);
        form->cbNonRegDBs->setEditText(Database);
    }
    // The wizard on its options page, everything chosen, for a database typed in on another server.
    void ToTypedDatabaseOn(const tidewell::test::OwnServer &Peer, const tidewell::test::TestDatabase &Copy)
    {
        Make();
        TypeDestination(Copy.name(), Peer.password, Peer.Settings());
        // Leaves the page with the databases. ToOptions goes on from whichever page this reaches,
        // with every object and every table's rows.
        form->buNext->click();
        ToOptions();
    }
    // Reads the value of the registration's own session, since @@ without a scope gives the
    // session's value. 1 is the server's default; a 0 here would mean that a transfer's settings
    // leaked into the connection the user goes on working with.
    int ForeignKeyChecks(TMyDatabase *Database)
    {
        DbQuery q(&Database->Transaction());
        q.Open(QStringLiteral("SELECT @@FOREIGN_KEY_CHECKS"));
        return q.AsString(0).toInt();
    }

    // The database behind dest, with a connection of its own, so the copy can be examined whether
    // or not dest is connected.
    tidewell::test::TestDatabase second;
    // Made by the repository and not deleted by this fixture.
    TMyDatabase *dest = nullptr;
    std::unique_ptr<TfmTransferDB> form;
    // Holds the exclusive lock on the server's functions until the test's fixture is destroyed. A
    // test that makes a function takes it before doing so; ToOptions takes it only when it is not
    // yet held.
    std::optional<tidewell::test::ServerFunctionsLock> everyFunction;
};

// What may differ between a table and its copy in another database: the database a foreign key
// names, and RESTRICT or NO ACTION, the server's default.
QString Comparable(QString Text, const QString &SourceDatabase)
{
    // With the source database src, "REFERENCES `src`.`c1` (`id`)" becomes "REFERENCES `c1`
    // (`id`)". The text is a copy, so the caller's string is unchanged.
    Text.replace(QStringLiteral("REFERENCES `%1`.").arg(SourceDatabase), QStringLiteral("REFERENCES "));
    // Only the two default actions are dropped. ON DELETE CASCADE, which c2 uses, stays in the
    // text and has to match.
    static const QRegularExpression actions(QStringLiteral(" ON (DELETE|UPDATE) (RESTRICT|NO ACTION)"));
    return Text.remove(actions);
}

} // namespace

TEST_F(TransferDBTest, DestinationsNeverHoldTheSourceAlsoAfterASourceChange)
{
    // With both registrations connected the source list holds two entries, so the source can be
    // switched in the wizard.
    ASSERT_TRUE(dest->Connect());
    Make();
    ASSERT_EQ(form->cbSourceDB->count(), 2);
    ASSERT_EQ(form->SourceDatabase, database);
    EXPECT_EQ(form->cbRegHosts->count(), 1) << "one server";
    EXPECT_EQ(Destinations(), QList<TMyDatabase *>{dest});
    EXPECT_TRUE(form->buNext->isEnabled());

    // The destination list has to be rebuilt at once: the new source leaves it and the former one
    // enters. Switching back shows that this works in both directions.
    form->cbSourceDB->setCurrentIndex(1);
    ASSERT_EQ(form->SourceDatabase, dest);
    EXPECT_EQ(Destinations(), QList<TMyDatabase *>{database});
    form->cbSourceDB->setCurrentIndex(0);
    EXPECT_EQ(Destinations(), QList<TMyDatabase *>{dest});
}

// Next follows the text of the two fields as it is typed, without asking a server: the hosts used
// here are mere words.
TEST_F(TransferDBTest, NextNeedsATypedHostAndDatabaseThatAreNotBlank)
{
    Make();
    form->rgDestination->SetItemIndex(1);
    // The form is not shown in this test, so isVisible() would be false for both panels.
    // isVisibleTo asks whether the panel would appear if the form did.
    EXPECT_TRUE(form->paNonRegistered->isVisibleTo(form.get()));
    EXPECT_FALSE(form->paRegistered->isVisibleTo(form.get()));
    // Spaces alone count as blank in either field, while spaces around a name do no harm. Every
    // row sets both fields, so none depends on the one before.
    const struct {
        const char *host, *database;
        bool next;
    } cases[] = {{"", "", false},       {"  ", "db", false}, {"host", "", false},
                 {"host", "  ", false}, {"host", "db", true}, {" host ", " db ", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.host) + "|" + c.database);
        form->cbNonRegHosts->setEditText(QString::fromLatin1(c.host));
        form->cbNonRegDBs->setEditText(QString::fromLatin1(c.database));
        EXPECT_EQ(form->buNext->isEnabled(), c.next);
    }
    // Back to the registered destination: the source is the only registered database that is
    // connected, "dest" is on its server.
    form->rgDestination->SetItemIndex(0);
    EXPECT_TRUE(form->buNext->isEnabled());
}

TEST_F(TransferDBTest, OptionBoxesFollowTheTransferKinds)
{
    Make();
    EXPECT_TRUE(form->chDisableForeignChecks->isEnabled());
    EXPECT_TRUE(form->chDisableForeignChecks->isChecked());
    const QString meta = QStringLiteral("Select Meta Objects"), data = QStringLiteral("Select Data Tables");
    // The rows run on one wizard and each starts from the state the last one left. The fourth
    // repeats the first to show that the steps come back after either kind was off.
    const struct {
        bool objects, data;
        QStringList steps;
    } cases[] = {
        {true, true, {"Databases", meta, data, "Options"}},
        {false, true, {"Databases", data, "Options"}},
        {true, false, {"Databases", meta, "Options"}},
        {true, true, {"Databases", meta, data, "Options"}},
    };
    // Ticked beforehand, so that the second row can show it being cleared and not merely disabled
    // when the objects go off.
    form->chDropObjects->setChecked(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("objects %1 data %2").arg(c.objects).arg(c.data).toStdString());
        // Boxes are switched on before others are switched off, because the wizard does not leave
        // both off. From {false, true} to {true, false}, clearing the data first would leave
        // neither kind chosen and the wizard would step in; ticking the objects first passes
        // through both on.
        for (QCheckBox *box : {form->chTransferObjects, form->chTransferData})
            if (!box->isChecked() && (box == form->chTransferObjects ? c.objects : c.data))
                box->click();
        for (QCheckBox *box : {form->chTransferObjects, form->chTransferData})
            if (box->isChecked() && !(box == form->chTransferObjects ? c.objects : c.data))
                box->click();
        EXPECT_EQ(form->ExpertTree->ItemList(), c.steps);
        // Dropping belongs to the objects, block size and commit to the data. Each is usable only
        // with its own kind, and the two check boxes also lose their tick when it goes.
        EXPECT_EQ(form->chDropObjects->isEnabled(), c.objects);
        EXPECT_EQ(form->edRecsInBlock->isEnabled(), c.data);
        EXPECT_EQ(form->chCommit->isEnabled(), c.data);
        if (!c.objects)
            EXPECT_FALSE(form->chDropObjects->isChecked());
        if (!c.data)
            EXPECT_FALSE(form->chCommit->isChecked());
    }
    // Commit was cleared with the data off, and stays off when the data comes back.
    EXPECT_FALSE(form->chCommit->isChecked());
    // Both off: the data goes on.
    form->chTransferData->click();
    // After the last row both kinds are on. The click before this one turns the data off; turning
    // the objects off as well would leave nothing to transfer, so the wizard ticks the data again.
    form->chTransferObjects->click();
    EXPECT_TRUE(form->chTransferData->isChecked());
    EXPECT_FALSE(form->chTransferObjects->isChecked());
}

// With "Transfer data" the source's tables come picked; the user's changes stay while the steps are
// walked, and another source's tables come picked at their first listing.
TEST_F(TransferDBTest, TheDataPageStartsWithEveryTablePicked)
{
    db.exec("CREATE TABLE a (id INT)");
    db.exec("CREATE TABLE b (id INT)");
    // The view must not turn up among the tables: the expected lists below hold a and b only.
    db.exec("CREATE VIEW v AS SELECT id FROM a");
    // A table name that the first source lacks, so a list left over from the other source would be
    // noticed.
    second.exec("CREATE TABLE s (id INT)");
    ASSERT_TRUE(dest->Connect());
    Make();
    TSelectObjectsFrame *tables = form->fmSelectDataTables;
    // Both kinds start on. With the objects off, Next leads from the databases straight to the
    // data page.
    form->chTransferObjects->click();
    form->buNext->click();
    ASSERT_EQ(form->pcWizard->currentWidget(), form->tsDataObjects);
    EXPECT_EQ(Entries(tables->tlSelected), (QStringList{"a", "b"}));
    EXPECT_EQ(Entries(tables->tlAvailable), QStringList{});

    // Takes b out by the list's own selection and the remove button, the reverse of what Pick
    // does.
    const auto found = tables->tlSelected->findItems(QStringLiteral("b"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    tables->tlSelected->clearSelection();
    tables->tlSelected->setCurrentItem(found.first());
    found.first()->setSelected(true);
    tables->buRemoveClick();
    form->buNext->click();
    ASSERT_EQ(form->pcWizard->currentWidget(), form->tsOptions);
    // The data page is entered a second time with the source unchanged: b has to stay out and must
    // not be picked anew.
    form->buBack->click();
    EXPECT_EQ(Entries(tables->tlSelected), QStringList{"a"});
    EXPECT_EQ(Entries(tables->tlAvailable), QStringList{"b"});

    form->buBack->click();
    form->cbSourceDB->setCurrentIndex(1);
    ASSERT_EQ(form->SourceDatabase, dest);
    form->buNext->click();
    EXPECT_EQ(Entries(tables->tlSelected), QStringList{"s"});
    form->buBack->click();
    // Returning to the first source counts as a change too. Both tables come picked again, and the
    // earlier removal of b is not remembered.
    form->cbSourceDB->setCurrentIndex(0);
    form->buNext->click();
    EXPECT_EQ(Entries(tables->tlSelected), (QStringList{"a", "b"}));
}

// A transfer that ran to its end leaves the wizard with Close only: the copy is made, a second run
// would meet it.
TEST_F(TransferDBTest, AFinishedTransferOffersCloseOnly)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY)");
    db.exec("INSERT INTO t VALUES (1), (2)");
    ASSERT_TRUE(dest->Connect());
    Make();
    form->buNext->click();
    ToOptions();
    // The same button serves as Cancel before and during the run and as Close after it; the test
    // follows its text through both.
    EXPECT_EQ(form->buFirst->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(Transfer(), QStringList{});
    EXPECT_EQ(Log().value(Log().size() - 1), QStringLiteral("Done!"));
    EXPECT_EQ(Checksum(second, QStringLiteral("t")), Checksum(db, QStringLiteral("t")));
    EXPECT_TRUE(form->IsFinished());
    EXPECT_EQ(form->buFirst->text(), QStringLiteral("Close"));
    EXPECT_TRUE(form->buFirst->isEnabled());
    // The action is evaluated once more after the run, since its state is what would let the
    // button be pressed again.
    form->aTransfer->Update();
    EXPECT_FALSE(form->aTransfer->isEnabled());
    EXPECT_FALSE(form->buFinish->isEnabled());
    EXPECT_FALSE(form->buBack->isEnabled());
    EXPECT_FALSE(form->buNext->isEnabled());
    // Close ends the wizard with the same modal result as Cancel, also after a completed transfer.
    form->buFirst->click();
    EXPECT_EQ(form->ModalResult(), mrCancel);
}

TEST_F(TransferDBTest, ACopiedTableEqualsItsSource)
{
    // Each statement brings something that a copy could lose: JSON with a check, compressed and
    // generated columns, binary prefixes, table options, foreign keys in a chain, to the table
    // itself and in a cycle, odd names, and a table without a key. cy_a gets its key by ALTER
    // because cy_b does not exist when cy_a is made. The fourteen statements make thirteen tables.
    const char *tables[] = {
        "CREATE TABLE j (id INT PRIMARY KEY, doc JSON, k JSON NOT NULL DEFAULT '{}', CHECK (JSON_LENGTH(doc) < 10))",
        "CREATE TABLE compressed (id INT PRIMARY KEY, b BLOB COMPRESSED, v VARCHAR(10) COMPRESSED CHARACTER SET latin1)",
        "CREATE TABLE gen (id INT PRIMARY KEY, a INT, twice INT AS (a * 2) VIRTUAL, kept INT AS (a + 1) PERSISTENT,"
        " KEY kk (kept))",
        "CREATE TABLE bin (id INT PRIMARY KEY, b VARBINARY(20), c BINARY(8), KEY kb (b(4)), KEY kc (c(2))) CHARSET=binary",
        "CREATE TABLE opts (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, t TEXT, v VARCHAR(200), KEY kt (t(10)),"
        " KEY kv (v(20))) ENGINE=MyISAM PACK_KEYS=0 CHECKSUM=1 DELAY_KEY_WRITE=1 MAX_ROWS=1000 MIN_ROWS=10"
        " AVG_ROW_LENGTH=100 ROW_FORMAT=DYNAMIC COMMENT='it''s \"opts\"'",
        "CREATE TABLE c1 (id INT PRIMARY KEY, name VARCHAR(40))",
        "CREATE TABLE c2 (id INT PRIMARY KEY, c1_id INT, FOREIGN KEY (c1_id) REFERENCES c1 (id) ON DELETE CASCADE)",
        "CREATE TABLE c3 (id INT PRIMARY KEY, c2_id INT, CONSTRAINT to_c2 FOREIGN KEY (c2_id) REFERENCES c2 (id))",
        "CREATE TABLE tree (id INT PRIMARY KEY, parent INT, FOREIGN KEY (parent) REFERENCES tree (id))",
        "CREATE TABLE cy_a (id INT PRIMARY KEY, b_id INT)",
        "CREATE TABLE cy_b (id INT PRIMARY KEY, a_id INT, FOREIGN KEY (a_id) REFERENCES cy_a (id))",
        "ALTER TABLE cy_a ADD CONSTRAINT to_b FOREIGN KEY (b_id) REFERENCES cy_b (id)",
        "CREATE TABLE `we ird``x` (`a b` INT PRIMARY KEY, `ç` VARCHAR(3), body MEDIUMTEXT, data LONGBLOB)",
        "CREATE TABLE nokey (a INT, b VARCHAR(5))",
    };
    for (const char *sql : tables)
        db.exec(QString::fromUtf8(sql));
    // Some rows refer to rows that come later: tree starts with (2, 3) before 3 exists, and cy_a
    // refers to cy_b while that is still empty. The setting belongs to this session and is put
    // back after the inserts.
    db.exec("SET FOREIGN_KEY_CHECKS=0");
    db.exec("INSERT INTO j VALUES (1, '{\"a\": [1, 2], \"b\": \"it''s\"}', '[]'), (2, NULL, '{}')");
    db.exec("INSERT INTO compressed VALUES (1, REPEAT('xyz', 1000), 'café'), (2, NULL, NULL)");
    // The columns are named because twice and kept are computed by the server and take no value
    // from an INSERT.
    db.exec("INSERT INTO gen (id, a) VALUES (1, 5), (2, NULL), (3, -7)");
    // Values that are not plain text, an empty string beside a NULL, and a short value for
    // BINARY(8), which the server pads to eight bytes.
    db.exec("INSERT INTO bin VALUES (1, X'00275C0A0D1A22', X'FFFE'), (2, '', NULL)");
    // The doubled backslashes are for C++: the server receives \n and \r and stores real line
    // breaks, which the copy has to carry over.
    db.exec("INSERT INTO opts (t, v) VALUES ('line\\none\\r\\ntwo', 'a\\\\b''c\"d'), (NULL, ''), ('Grüße ✓', NULL)");
    db.exec("INSERT INTO c1 VALUES (1, 'one'), (2, NULL)");
    db.exec("INSERT INTO c2 VALUES (10, 1), (20, 2), (30, NULL)");
    db.exec("INSERT INTO c3 VALUES (100, 10), (200, 30)");
    db.exec("INSERT INTO tree VALUES (2, 3), (3, 1), (1, NULL)");
    db.exec("INSERT INTO cy_a VALUES (1, 1), (2, NULL)");
    db.exec("INSERT INTO cy_b VALUES (1, 2), (2, 1)");
    // Separators and comment marks inside strings are data. A transfer that cut its script at the
    // semicolon, or took the rest for a comment, would lose part of the row.
    db.exec("INSERT INTO `we ird``x` VALUES (1, 'ç;`', 'semi; colon -- not a comment\\n# nor this', X'00FF00'),"
            " (2, NULL, '/* x */', NULL)");
    // Two equal rows without a key: both must arrive, since nothing in the table tells them apart.
    db.exec("INSERT INTO nokey VALUES (1, 'a'), (1, 'a'), (NULL, NULL)");
    db.exec("SET FOREIGN_KEY_CHECKS=1");

    Make();
    // The registered destination is chosen without a click, so the test need not pick one.
    ASSERT_EQ(form->RegisteredDestination(), dest);
    form->buNext->click();
    ToOptions();
    // Small enough that the tables with three rows, such as gen and nokey, need a second block, so
    // the seam between blocks is covered for many column types.
    form->edRecsInBlock->setValue(2);
    EXPECT_EQ(Transfer(), QStringList{}) << Log().join('\n').toStdString();
    EXPECT_EQ(Log().value(Log().size() - 1), QStringLiteral("Done!")) << Log().join('\n').toStdString();
    EXPECT_FALSE(dest->GetConnected()) << "connected for the transfer only";

    const QStringList names =
        db.column(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1'").arg(db.name()));
    // Keeps the loop below from passing on a list that came back short or empty.
    ASSERT_EQ(names.size(), 13);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // Only the copy's text goes through Comparable; the source's is taken as the server gives
        // it.
        EXPECT_EQ(Comparable(CreateText(second, name), db.name()), CreateText(db, name));
        EXPECT_EQ(Checksum(second, name), Checksum(db, name));
    }
}

TEST_F(TransferDBTest, BlocksDropsAndTheDestinationsStateAsTheMonitorSeesThem)
{
    db.exec("CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(20))");
    // seq_1_to_1200 is a virtual table of MariaDB's sequence engine with one row for each number,
    // so the rows are made by one statement on the server.
    db.exec("INSERT INTO big SELECT seq, CONCAT('row ', seq) FROM seq_1_to_1200");
    db.exec("CREATE TABLE three (id INT PRIMARY KEY)");
    db.exec("INSERT INTO three VALUES (1), (2), (3)");
    // The INSERT count follows from rows and block size: 1200 rows at 500 make 500, 500 and 200,
    // three statements; three rows at 1 make three, and at 500 just one. dataLines is the same
    // number, as the log has one extraction line for each block.
    const struct {
        const char *name;
        bool objects, drop, connected;
        int block;
        const char *table;
        QStringList statements;
        int dataLines;
    } cases[] = {
        {"1200 rows at 500", true, false, true, 500, "big", {"CREATE TABLE", "INSERT", "INSERT", "INSERT"}, 3},
        {"block 1", true, false, false, 1, "three", {"CREATE TABLE", "INSERT", "INSERT", "INSERT"}, 3},
        {"objects off", false, false, false, 500, "big", {"INSERT", "INSERT", "INSERT"}, 3},
        {"drop on", true, true, true, 500, "three", {"DROP TABLE", "CREATE TABLE", "INSERT"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.table);
        // Every case starts without either table, whatever the case before it copied.
        second.exec(QStringLiteral("DROP TABLE IF EXISTS big, three"));
        // Without the objects the rows need a table that is there already, and with the drops on
        // there must be something to drop. For "three" this table has a column v that the source
        // lacks, so the definition has to be replaced for the copy to match.
        if (!c.objects || c.drop)
            second.exec(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, v VARCHAR(20))").arg(table));
        if (c.connected)
            ASSERT_TRUE(dest->Connect());
        else
            dest->Disconnect();
        Make();
        if (!c.objects)
            form->chTransferObjects->click();
        form->buNext->click();
        if (c.objects) {
            // One table is picked by hand and Next pressed here, so that ToOptions starts on the
            // data page and does not tick every object.
            Pick(form->fmSelectExtractObjects, {table});
            form->buNext->click();
        }
        ToOptions({table});
        form->chDropObjects->setChecked(c.drop);
        form->edRecsInBlock->setValue(c.block);
        QStringList statements;
        {
            // The inner scope ends the listening with the transfer. The list is copied out because
            // the checks come after the monitor is gone.
            Statements monitor;
            EXPECT_EQ(Transfer(), QStringList{});
            statements = monitor.seen;
        }
        EXPECT_EQ(statements, c.statements);
        EXPECT_EQ(Log().filter(QStringLiteral("Extracting data for %1...").arg(table)).size(), c.dataLines)
            << Log().join('\n').toStdString();
        EXPECT_EQ(Checksum(second, table), Checksum(db, table));
        // The transfer leaves the registration as it found it: connected if it was, closed if it
        // had to be opened for the run.
        EXPECT_EQ(dest->GetConnected(), c.connected);
        if (c.connected)
            EXPECT_EQ(ForeignKeyChecks(dest), 1) << "the script's settings stay off the registration's session";
        form.reset();
    }
}

// Dropping is off by default, so CREATE TABLE meets the table that is there and the server refuses
// it.
TEST_F(TransferDBTest, AnExistingTableFailsWithTheServersTextAndLeavesTheDestinationSessionClean)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY)");
    second.exec("CREATE TABLE t (id INT PRIMARY KEY)");
    ASSERT_TRUE(dest->Connect());
    Make();
    form->buNext->click();
    ToOptions();
    const QStringList boxes = Transfer();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QLatin1String("already exists"))) << boxes.first().toStdString();
    const QStringList log = Log();
    ASSERT_FALSE(log.isEmpty());
    // Box and log carry the same words, the log with "Failed: " before them as its last line.
    EXPECT_EQ(log.last(), QStringLiteral("Failed: ") + boxes.first());
    // Unlike a finished run, a failed one leaves Transfer and Back usable, so the user can change
    // the options and try again.
    EXPECT_TRUE(form->buFinish->isEnabled());
    EXPECT_TRUE(form->buBack->isEnabled());
    EXPECT_TRUE(form->laAction->text().isEmpty());
    EXPECT_TRUE(dest->GetConnected());
    EXPECT_EQ(ForeignKeyChecks(dest), 1) << "the failed script's head stays on a session that is gone";
}

// With the objects off the rows go into the table prepared here, whose row 1200 collides with the
// source's.
TEST_F(TransferDBTest, ARefusedBlockOfRowsFailsWithTheServersText)
{
    db.exec("CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(20))");
    db.exec("INSERT INTO big SELECT seq, CONCAT('row ', seq) FROM seq_1_to_1700");
    second.exec("CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(20))");
    second.exec("INSERT INTO big VALUES (1200, 'taken')");
    ASSERT_TRUE(dest->Connect());
    Make();
    form->chTransferObjects->click();
    form->buNext->click();
    ToOptions({QStringLiteral("big")});
    const QStringList boxes = Transfer();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QLatin1String("Duplicate entry '1200'"))) << boxes.first().toStdString();
    EXPECT_EQ(Log().value(Log().size() - 1), QStringLiteral("Failed: ") + boxes.first());
    // Blocks hold 500 rows by default. Rows 1 to 500 and 501 to 1000 arrive; the third block, 1001
    // to 1500, contains 1200 and is refused as a whole. 1000 copied rows and the one that was
    // there make 1001.
    EXPECT_EQ(second.scalar(QStringLiteral("SELECT COUNT(*) FROM big")), QStringLiteral("1001")) << "the two blocks before it and the row that was there";
    EXPECT_TRUE(form->buFinish->isEnabled());
    EXPECT_EQ(ForeignKeyChecks(dest), 1);
}

TEST_F(TransferDBTest, AWrongPasswordListsNoDatabasesAndShowsNothing)
{
    Make();
    const tidewell::test::ServerSettings s = tidewell::test::Server();
    TypeDestination(QString(), s.password + QStringLiteral("-wrong"));
    MessageBoxes boxes;
    // Opening the list is what asks the server for its databases, so the handler is called
    // directly. A refused login must leave the list empty and without a message, as the user may
    // still be typing.
    form->cbNonRegDBsDropDown();
    EXPECT_EQ(form->cbNonRegDBs->count(), 0);
    form->edPassword->setText(s.password);
    // The same wizard with the right password: the earlier failure must not keep the list from
    // being filled.
    form->cbNonRegDBsDropDown();
    QStringList names;
    for (int i = 0; i < form->cbNonRegDBs->count(); ++i)
        names << form->cbNonRegDBs->itemText(i);
    EXPECT_TRUE(names.contains(second.name()));
    // Runs the event loop for a moment, so that a message box posted for later would also be
    // caught before the texts are checked.
    QTest::qWait(30);
    EXPECT_EQ(boxes.texts, QStringList{});
}

// More rows than fit in one block, so that the cancel falls between the first INSERT and the last.
TEST_F(TransferDBTest, CancelDuringTheRowsInterruptsRunsWhatIsBufferedAndCloses)
{
    db.exec("CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(20))");
    db.exec("INSERT INTO big SELECT seq, CONCAT('row ', seq) FROM seq_1_to_3000");
    Make();
    form->buNext->click();
    ToOptions();
    Statements monitor;
    int cancels = 0;
    // Presses Cancel from inside the first INSERT's notification, while the transfer is still
    // running in the click on Finish. The counter keeps later INSERT statements from pressing it
    // again.
    monitor.OnStatement = [&](const DbMonitorEvent &e) {
        if (e.Sql.startsWith(QLatin1String("INSERT")) && cancels++ == 0)
            form->buFirst->click();
    };
    EXPECT_EQ(Transfer(), QStringList{QStringLiteral("Interrupted by user!")});
    const QStringList log = Log();
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("Interrupted by user!"))) << log.join('\n').toStdString();
    // The log still ends with "Done!": after the interruption the statements already collected are
    // run, and the script comes to an orderly end.
    EXPECT_EQ(log.last(), QStringLiteral("Done!"));
    EXPECT_EQ(form->ModalResult(), mrCancel);
    // How many blocks were collected when the cancel came is not fixed, so the test sets bounds:
    // at least the first block of 500, fewer than all 3000 rows, and no part of a block.
    const int copied = second.scalar(QStringLiteral("SELECT COUNT(*) FROM big")).toInt();
    EXPECT_GE(copied, 500);
    EXPECT_LT(copied, 3000);
    EXPECT_EQ(copied % 500, 0) << "whole blocks only";
}

// The destination list leaves out the source's registration, but the same database can still be
// reached through another registration or by typing its host and name. Both ways have to be
// recognised before anything is sent.
TEST_F(TransferDBTest, TheSourceUnderAnotherRegistrationOrTypedInIsRefused)
{
    db.exec("CREATE TABLE keep (id INT PRIMARY KEY, v VARCHAR(10))");
    db.exec("INSERT INTO keep VALUES (1, 'a'), (2, 'b')");
    const QString before = Checksum(db, QStringLiteral("keep"));
    TMyDatabase *again = repository.AddDatabase();
    again->SetAlias(QStringLiteral("again"));
    ConfigureRegistration(again, db.name());

    for (int typed = 0; typed < 2; ++typed) {
        SCOPED_TRACE(typed ? "typed host and name" : "second registration");
        Make();
        if (typed) {
            TypeDestination(db.name(), tidewell::test::Server().password);
        } else {
            // The entry is found by its registration and not by position, as dest is in the list
            // too.
            int index = -1;
            for (int i = 0; i < form->cbRegDBs->count(); ++i)
                if (DatabaseOfItem(form->cbRegDBs, i) == again)
                    index = i;
            ASSERT_GE(index, 0);
            form->cbRegDBs->setCurrentIndex(index);
        }
        form->buNext->click();
        ToOptions();
        // The worst case for a source that is its own destination: with the drops on, its tables
        // would be dropped before their rows were read.
        form->chDropObjects->setChecked(true);
        Statements monitor;
        const QStringList boxes = Transfer();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.first().contains(QLatin1String("source database"))) << boxes.first().toStdString();
        EXPECT_EQ(monitor.seen, QStringList{}) << "nothing sent";
        EXPECT_EQ(Checksum(db, QStringLiteral("keep")), before);
        // The refusal must not leave the second registration connected.
        EXPECT_FALSE(again->GetConnected());
        form.reset();
    }
}

TEST_F(TransferDBTest, ATypedDestinationCreatedNewUnderAnOddNameIsFilled)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10))");
    db.exec("INSERT INTO t VALUES (1, 'a'), (2, NULL)");
    // The backtick and the space show whether the name is quoted wherever the wizard puts it into
    // a statement, from CREATE DATABASE to the last INSERT.
    const QString name = db.name() + QStringLiteral("_n`ew x");
    Make();
    TypeDestination(name, tidewell::test::Server().password);
    form->chCreateNew->setChecked(true);
    form->buNext->click();
    ToOptions();
    EXPECT_EQ(Transfer(), QStringList{}) << Log().join('\n').toStdString();
    const QString copy = Quoted(name) + QStringLiteral(".t");
    // The new database is on the same server, so the fixture's connection can reach it by its
    // qualified name.
    EXPECT_EQ(Cell(db, QStringLiteral("CHECKSUM TABLE %1 EXTENDED").arg(copy), 1), Checksum(db, QStringLiteral("t")));
    // No fixture object stands for a database that the wizard made, so the test has to drop it
    // itself.
    db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Quoted(name)));
    // The host that answered heads the recent hosts.
    EXPECT_EQ(form->cbNonRegHosts->itemText(0), tidewell::test::Server().host);
}

TEST_F(TransferDBTest, TheTypedDestinationIsOfferedAgainWithoutItsPassword)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY)");
    const tidewell::test::ServerSettings &s = tidewell::test::Server();
    ASSERT_FALSE(s.password.isEmpty()) << "the test login has no password to look for";
    // The first time nothing is filled in.
    Make();
    // Without an earlier transfer the fields are empty and the port is 3306, the usual port of a
    // MySQL server.
    EXPECT_EQ(form->cbNonRegHosts->currentText(), QString());
    EXPECT_EQ(form->edPort->value(), 3306);
    EXPECT_EQ(form->edLogin->text(), QString());
    EXPECT_EQ(form->cbNonRegDBs->currentText(), QString());
    TypeDestination(second.name(), s.password);
    form->buNext->click();
    ToOptions();
    EXPECT_EQ(Transfer(), QStringList{}) << Log().join('\n').toStdString();
    // The first wizard is gone before the second is made, so what the second offers comes from
    // what was stored and not from a living form.
    form.reset();

    Make();
    form->rgDestination->SetItemIndex(1);
    EXPECT_EQ(form->cbNonRegHosts->currentText(), s.host);
    EXPECT_EQ(form->edPort->value(), int(s.port));
    EXPECT_EQ(form->edLogin->text(), s.user);
    EXPECT_EQ(form->cbNonRegDBs->currentText(), second.name());
    EXPECT_EQ(form->edPassword->text(), QString()) << "the password is typed each time";
    // Host and database are enough for Next; the missing password does not block it.
    EXPECT_TRUE(form->buNext->isEnabled());
    // What is kept: no value holds the password.
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Korvane\\Tidewell\\Forms\\TransferDB"), false));
    // The full list of names is compared, so an additional stored value would fail the test even
    // if it held the password in a changed form. The loop after it looks at the contents as well.
    EXPECT_EQ(reg.getValueNames(), (QStringList{QStringLiteral("Database"), QStringLiteral("Host"),
                                                QStringLiteral("Login"), QStringLiteral("Port")}));
    for (const QString &name : reg.getValueNames())
        EXPECT_NE(reg.tryReadString(name).value_or(QString()), s.password) << name.toStdString();
}

// Needs the test library in the server's plugin folder (scripts/test puts it there). A function
// belongs to the server: a transfer to another database of the same server leaves it as it is,
// also with the drops on, and goes on with the rest.
TEST_F(TransferDBTest, OnTheSameServerAFunctionIsSkippedNotDroppedOrCreated)
{
    // A function of the test library, whose names are fixed: no other test may make it meanwhile.
    everyFunction.emplace(tidewell::test::ServerFunctionsLock::Mode::Exclusive);
    const QString function = QStringLiteral("twudf_two");
    // A function outlives the database and a broken-off run, so a leftover is removed before it is
    // created.
    db.exec(QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(function));
    db.exec(QStringLiteral("CREATE FUNCTION %1 RETURNS INTEGER SONAME 'twtestudf.so'").arg(function));
    // Drops the function however the test ends, since a failed assertion leaves the body early. As
    // a local it goes while the fixture still holds the lock on the functions.
    struct DropFunction {
        tidewell::test::TestDatabase &db;
        QString name;
        ~DropFunction() { db.exec(QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(name)); }
    } dropFunction{db, function};
    // Shows that the library is loaded and the function answers. The same call after each transfer
    // proves that the function is still usable.
    ASSERT_EQ(db.scalar(QStringLiteral("SELECT %1(40)").arg(function)), QStringLiteral("42"));
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10))");
    db.exec("INSERT INTO t VALUES (1, 'a'), (2, NULL)");

    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "drop objects on" : "drop objects off");
        // The table is absent in both rounds, yet with the drops on a DROP TABLE is expected: the
        // statement is sent whether or not there is something to drop.
        second.exec(QStringLiteral("DROP TABLE IF EXISTS t"));
        Make();
        form->buNext->click();
        ToOptions();
        ASSERT_TRUE(form->chSelAll->isChecked());
        form->chDropObjects->setChecked(drop);
        Statements monitor;
        QStringList functionStatements;
        monitor.OnStatement = [&](const DbMonitorEvent &e) {
            // Statements does not record function statements, so they are collected here. Case and
            // leading blanks are ignored, and the words between the verb and FUNCTION may vary.
            static const QRegularExpression ddl(QStringLiteral("^\\s*(DROP|CREATE)\\b.*\\bFUNCTION\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
            if (ddl.match(e.Sql).hasMatch())
                functionStatements << e.Sql;
        };
        EXPECT_EQ(Transfer(), QStringList{}) << Log().join('\n').toStdString();
        const QStringList log = Log();
        EXPECT_TRUE(log.contains(QStringLiteral("Function %1 belongs to the server and is already there: skipped.").arg(function)))
            << log.join('\n').toStdString();
        EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("Done!")) << log.join('\n').toStdString();
        EXPECT_EQ(functionStatements, QStringList{});
        EXPECT_EQ(monitor.seen, drop ? (QStringList{"DROP TABLE", "CREATE TABLE", "INSERT"}) : (QStringList{"CREATE TABLE", "INSERT"}));
        EXPECT_EQ(Checksum(second, QStringLiteral("t")), Checksum(db, QStringLiteral("t")));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT %1(40)").arg(function)), QStringLiteral("42"));
        // mysql.func lists the loadable functions of the whole server, whatever the database: one
        // row means neither dropped nor made twice.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM mysql.func WHERE name = '%1'").arg(function)),
                  QStringLiteral("1"));
        form.reset();
    }
}

// Every object with its rows into an empty database typed in on a second server.
TEST_F(TransferDBTest, EveryObjectReachesATypedDatabaseOnASecondServer)
{
    databaseobjects::Create(db);
    // Declared before the database on it, so that copy is destroyed first, while its server is
    // still there.
    const tidewell::test::OwnServer peer;
    ASSERT_TRUE(peer.Running());
    tidewell::test::TestDatabase copy(peer.Settings());
    ToTypedDatabaseOn(peer, copy);
    EXPECT_EQ(Transfer(), QStringList{}) << Log().join('\n').toStdString();
    EXPECT_EQ(Log().value(Log().size() - 1), QStringLiteral("Done!")) << Log().join('\n').toStdString();
    databaseobjects::ExpectSameDatabase(copy, db);
}

// Picked tables leave the other objects out; with everything, an object the destination refuses
// is logged and the rest arrives. Either run ends saying it is incomplete.
TEST_F(TransferDBTest, LeftOutAndRefusedObjectsAreLoggedAndTheRunIsIncomplete)
{
    databaseobjects::Create(db);
    Make();
    form->buNext->click();
    ASSERT_EQ(form->pcWizard->currentWidget(), form->tsMetaObjects);
    // Two tables are picked and everything else stays unpicked, which is what the first run has to
    // report as left out.
    Pick(form->fmSelectExtractObjects, {QStringLiteral("audit"), QStringLiteral("orders")});
    form->buNext->click();
    form->fmSelectDataTables->buSelectAllClick();
    // Views are no tables: neither list offers them.
    for (TSelectObjectsFrame *list : {form->fmSelectExtractObjects, form->fmSelectDataTables}) {
        EXPECT_EQ(list->tlSelected->findItems(QStringLiteral("orders"), Qt::MatchExactly).size(), 1);
        for (const char *view : {"all_big", "big_orders"}) {
            EXPECT_TRUE(list->tlAvailable->findItems(view, Qt::MatchExactly).isEmpty()) << view;
            EXPECT_TRUE(list->tlSelected->findItems(view, Qt::MatchExactly).isEmpty()) << view;
        }
    }
    form->buNext->click();
    ASSERT_EQ(form->pcWizard->currentWidget(), form->tsOptions);
    const QString incomplete = QStringLiteral("Incomplete: %1 of the database's objects were left out or refused!");
    QStringList texts = Transfer();
    QStringList log = Log();
    EXPECT_EQ(databaseobjects::LeftOutLinesOf(log.join('\n')), databaseobjects::LeftOutLines());
    // Six objects besides the two tables were not picked. The count heads the box and ends the
    // log, and the lines that name them are in both.
    EXPECT_EQ(log.value(log.size() - 1), incomplete.arg(6)) << log.join('\n').toStdString();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().startsWith(incomplete.arg(6) + QLatin1Char('\n'))) << texts.first().toStdString();
    EXPECT_EQ(databaseobjects::LeftOutLinesOf(texts.first()), databaseobjects::LeftOutLines());
    EXPECT_EQ(tidewell::test::TableChecksums(second), tidewell::test::TableChecksums(db));
    EXPECT_EQ(tidewell::test::ObjectDefinitions(second).size(), 2) << "the tables only";

    // A procedure of the same name is there already and objects are not dropped first.
    second.exec("DROP TABLE audit, orders");
    second.exec("CREATE PROCEDURE add_order() SELECT 1");
    form.reset();
    Make();
    form->buNext->click();
    ToOptions();
    ASSERT_FALSE(form->chDropObjects->isChecked());
    texts = Transfer();
    log = Log();
    const QString refused = QStringLiteral("Refused by the destination: procedure `add_order`: PROCEDURE add_order already exists");
    EXPECT_TRUE(log.contains(refused)) << log.join('\n').toStdString();
    EXPECT_EQ(log.value(log.size() - 1), incomplete.arg(1));
    // The box is the incomplete line followed by the refusal, word for word as in the log.
    EXPECT_EQ(texts, QStringList{incomplete.arg(1) + QLatin1Char('\n') + refused});
    QStringList expected = tidewell::test::ObjectDefinitions(db), found = tidewell::test::ObjectDefinitions(second);
    // The destination keeps its own add_order with another body, so procedures are taken out of
    // both lists. All other definitions have to be equal.
    const auto isProcedure = [](const QString &line) { return line.startsWith(QLatin1String("PROCEDURE ")); };
    expected.removeIf(isProcedure);
    found.removeIf(isProcedure);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(tidewell::test::TableChecksums(second), tidewell::test::TableChecksums(db));
}

// A second server without the tests' function library: the destination's refusal of the function
// is logged with its text, every other object arrives, and the end says the copy is incomplete.
TEST_F(TransferDBTest, AFunctionWhoseLibraryTheDestinationLacksIsRefusedAndEverythingElseArrives)
{
    // Taken before the function is made, so ToOptions finds the lock held and does not ask for it
    // a second time.
    everyFunction.emplace(tidewell::test::ServerFunctionsLock::Mode::Exclusive);
    databaseobjects::Create(db);
    const databaseobjects::LibraryFunction function(db);
    const tidewell::test::OwnServer peer;
    ASSERT_TRUE(peer.Running());
    tidewell::test::TestDatabase copy(peer.Settings());
    ToTypedDatabaseOn(peer, copy);
    const QStringList texts = Transfer();
    const QStringList log = Log();
    // Picks out the refusals by their opening words; exactly one shows that the missing library
    // affected nothing else.
    const QStringList refused = log.filter(QRegularExpression(QStringLiteral("^Refused by the destination: ")));
    ASSERT_EQ(refused.size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(refused.first().startsWith(
        QStringLiteral("Refused by the destination: user-defined function `twudf_one`: Can't open shared library 'twtestudf.so'")))
        << refused.first().toStdString();
    const QString incomplete = QStringLiteral("Incomplete: 1 of the database's objects were left out or refused!");
    EXPECT_EQ(log.value(log.size() - 1), incomplete) << log.join('\n').toStdString();
    EXPECT_EQ(texts, QStringList{incomplete + QLatin1Char('\n') + refused.first()});
    databaseobjects::ExpectSameDatabase(copy, db);
    // The second server has no function at all afterwards, so the refused one left no entry
    // behind.
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT COUNT(*) FROM mysql.func")), QStringLiteral("0"));
}

// A view that calls the function the destination refuses comes after the function and is refused
// in turn, named in the log; a view that only reads it is refused too; the other views arrive.
TEST_F(TransferDBTest, AViewCallingARefusedFunctionComesAfterItAndIsRefusedInTurn)
{
    everyFunction.emplace(tidewell::test::ServerFunctionsLock::Mode::Exclusive);
    const databaseobjects::LibraryFunction function(db);
    db.exec("CREATE TABLE t (id INT PRIMARY KEY)");
    db.exec("INSERT INTO t VALUES (1), (2)");
    // The names run against the dependencies: by alphabet a_calls would come first, but it needs
    // the function and b_reads needs a_calls.
    db.exec("CREATE VIEW a_calls AS SELECT id, twudf_one(id) AS next FROM t");
    db.exec("CREATE VIEW b_reads AS SELECT next FROM a_calls");
    db.exec("CREATE VIEW c_plain AS SELECT id FROM t");
    const tidewell::test::OwnServer peer;
    ASSERT_TRUE(peer.Running());
    tidewell::test::TestDatabase copy(peer.Settings());
    ToTypedDatabaseOn(peer, copy);
    const QStringList texts = Transfer();
    const QStringList log = Log();
    const QStringList extracted = log.filter(QRegularExpression(QStringLiteral("^Extracting definition for ")));
    // Expected are the table, then the view that needs only the table, then the function, and
    // after it the two views that depend on it. An order by name would put a_calls before c_plain.
    EXPECT_EQ(extracted, (QStringList{"Extracting definition for t...", "Extracting definition for c_plain...",
                                      "Extracting definition for twudf_one...", "Extracting definition for a_calls...",
                                      "Extracting definition for b_reads..."}))
        << log.join('\n').toStdString();
    const QStringList refused = log.filter(QRegularExpression(QStringLiteral("^Refused by the destination: ")));
    ASSERT_EQ(refused.size(), 3) << log.join('\n').toStdString();
    EXPECT_TRUE(refused.at(0).startsWith(QStringLiteral("Refused by the destination: user-defined function `twudf_one`: ")));
    EXPECT_TRUE(refused.at(1).startsWith(QStringLiteral("Refused by the destination: view `a_calls`: ")));
    // The server's text names the function, so the log tells the user why the view was refused.
    EXPECT_TRUE(refused.at(1).contains(QLatin1String("twudf_one"))) << refused.at(1).toStdString();
    EXPECT_TRUE(refused.at(2).startsWith(QStringLiteral("Refused by the destination: view `b_reads`: ")));
    const QString incomplete = QStringLiteral("Incomplete: 3 of the database's objects were left out or refused!");
    EXPECT_EQ(log.value(log.size() - 1), incomplete);
    EXPECT_EQ(texts, QStringList{incomplete + QLatin1Char('\n') + refused.join(QLatin1Char('\n'))});
    // Column 0 of SHOW FULL TABLES covers tables and views together, so neither of the refused
    // views exists on the copy.
    EXPECT_EQ(copy.column(QStringLiteral("SHOW FULL TABLES")), (QStringList{"c_plain", "t"}));
    EXPECT_EQ(tidewell::test::TableChecksums(copy), tidewell::test::TableChecksums(db));
}

namespace {

// The lines of a text that begin with Prefix, sorted.
QStringList LinesStartingWith(const QString &Text, const QString &Prefix)
{
    // Sorting lets the result be compared with an expected list that is sorted likewise, whatever
    // order the objects were transferred in.
    QStringList out;
    for (const QString &line : Text.split(QLatin1Char('\n')))
        if (line.startsWith(Prefix))
            out << line;
    out.sort();
    return out;
}

} // namespace

// A procedure, a view, a trigger and an event whose DEFINER only the source's server has: the
// second server makes each with its note, and the log and the end box name every one of them with
// the server's text; the objects are there and fail when used.
TEST_F(TransferDBTest, ObjectsWhoseDefinerTheDestinationLacksAreNamedInTheLogAndTheEndBox)
{
    const databaseobjects::ForeignDefinerObjects owned(db);
    const tidewell::test::OwnServer peer;
    ASSERT_TRUE(peer.Running());
    tidewell::test::TestDatabase copy(peer.Settings());
    ToTypedDatabaseOn(peer, copy);
    const QStringList texts = Transfer();
    const QStringList log = Log();

    const QString prefix = QStringLiteral("Definer missing on the destination: ");
    // The server's own wording for a missing definer, with the account's name filled in. It serves
    // twice: in the log lines and as the error of the CALL further down.
    const QString note = QStringLiteral("The user specified as a definer ('%1'@'localhost') does not exist").arg(owned.User());
    QStringList expected;
    for (const QString &object : databaseobjects::ForeignDefinerObjects::Objects())
        expected << prefix + object + QStringLiteral(": ") + note;
    expected.sort();
    EXPECT_EQ(LinesStartingWith(log.join('\n'), prefix), expected) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("4 of the objects name a DEFINER account that the destination server lacks: each "
                                            "fails when it is used until that account is made there.")))
        << log.join('\n').toStdString();
    // The objects did arrive, so the run ends with "Done!" and not with the line for an incomplete
    // copy.
    EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("Done!"));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("4 of the objects name a DEFINER account")))
        << texts.first().toStdString();
    EXPECT_EQ(LinesStartingWith(texts.first(), prefix), expected);

    // Everything arrived, and what runs under the missing account fails as the note said. (A view
    // whose definer is missing is shown with its tables named with their database.)
    QStringList arrived = tidewell::test::ObjectDefinitions(copy);
    // Removes the copy's database name before table names: "`copy`.`t`" becomes "`t`", the form in
    // which the source shows the same view.
    arrived.replaceInStrings(Quoted(copy.name()) + QLatin1Char('.'), QString());
    EXPECT_EQ(arrived, tidewell::test::ObjectDefinitions(db));
    EXPECT_EQ(tidewell::test::TableChecksums(copy), tidewell::test::TableChecksums(db));
    // Cell turns the server's error into text, so the failure can be compared with the note that
    // the transfer reported.
    EXPECT_EQ(Cell(copy, QStringLiteral("CALL restock(1)"), 0), QStringLiteral("<error> ") + note);

    // The same objects into a database of the source's own server, which has the account: no word.
    form.reset();
    // A fresh wizard takes the registered destination, second, on the same server as the source.
    Make();
    form->buNext->click();
    ToOptions();
    const QStringList again = Transfer();
    EXPECT_EQ(again, QStringList{});
    EXPECT_EQ(LinesStartingWith(Log().join('\n'), prefix), QStringList{});
    EXPECT_EQ(Log().value(Log().size() - 1), QStringLiteral("Done!"));
}

// "Create new database" gives the new database the source's character set and collation, on a
// server whose default differs.
TEST_F(TransferDBTest, ANewDatabaseTakesTheSourcesCharacterSetAndCollation)
{
    db.exec(QStringLiteral("ALTER DATABASE %1 CHARACTER SET latin1 COLLATE latin1_german2_ci").arg(Quoted(db.name())));
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10))");
    db.exec("INSERT INTO t VALUES (1, 'a')");
    const tidewell::test::OwnServer peer;
    ASSERT_TRUE(peer.Running());
    // Used for its connection to the second server, through which the database made by the wizard
    // is examined.
    tidewell::test::TestDatabase probe(peer.Settings());
    const QString defaults = QStringLiteral("SELECT CONCAT(DEFAULT_CHARACTER_SET_NAME, ' ', DEFAULT_COLLATION_NAME) FROM "
                                            "information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'");
    const QString source = db.scalar(defaults.arg(db.name()));
    ASSERT_EQ(source, QStringLiteral("latin1 latin1_german2_ci"));
    // If the server's default were the same, the new database would match the source even when the
    // wizard passed on nothing.
    ASSERT_NE(probe.scalar(QStringLiteral("SELECT CONCAT(@@character_set_server, ' ', @@collation_server)")), source)
        << "the second server's default must differ";

    const QString name = db.name() + QStringLiteral("_new");
    Make();
    TypeDestination(name, peer.password, peer.Settings());
    form->chCreateNew->setChecked(true);
    form->buNext->click();
    ToOptions();
    EXPECT_EQ(Transfer(), QStringList{}) << Log().join('\n').toStdString();
    EXPECT_EQ(probe.scalar(defaults.arg(name)), source);
    EXPECT_EQ(Cell(probe, QStringLiteral("CHECKSUM TABLE %1.t EXTENDED").arg(Quoted(name)), 1), Checksum(db, QStringLiteral("t")));
}

// "Transfer objects" with none picked and every table's data, into a new database: a run that
// could only fail on "doesn't exist". Before anything reaches the destination the wizard names the
// tables: No leaves the server as it was, Yes transfers their tables too and the rows follow.
TEST_F(TransferDBTest, DataWithoutATableOnTheDestinationIsRefusedOrItsTablesAdded)
{
    db.exec("CREATE TABLE big (id INT PRIMARY KEY)");
    db.exec("INSERT INTO big VALUES (1), (2), (3)");
    db.exec("CREATE TABLE small (id INT PRIMARY KEY)");
    const QString name = db.name() + QStringLiteral("_copy");
    const QString exists = QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'").arg(name);
    db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Quoted(name)));
    Make();
    TypeDestination(name, tidewell::test::Server().password);
    form->chCreateNew->setChecked(true);
    form->buNext->click();
    // No object is picked, but "Transfer objects" stays on and the rows of all tables are chosen:
    // the combination that leaves the rows without a table.
    ToOptions({}, false);
    // Like Transfer, but with the answer to the question as a parameter, since No and Yes lead to
    // different ends.
    const auto run = [this](int Answer) {
        form->aTransfer->Update();
        MessageBoxes boxes(Answer);
        form->buFinish->click();
        return boxes.texts;
    };
    QStringList shown = run(mrNo);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The data of these tables would have no table on the destination: big, small.")))
        << shown[0].toStdString();
    EXPECT_EQ(db.scalar(exists), QStringLiteral("0")) << "nothing was sent";
    EXPECT_EQ(Log().value(Log().size() - 1), QStringLiteral("Not started: the data of big, small would have no table on the destination."));
    EXPECT_TRUE(form->buFinish->isEnabled());

    // The same wizard runs again, because a run that was not started leaves it usable. The single
    // box is the question itself; the transfer adds none.
    shown = run(mrYes);
    EXPECT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1.big").arg(Quoted(name))), QStringLiteral("3"))
        << Log().join('\n').toStdString();
    // small has no rows, so a count of 0 shows that its table was created: a missing table would
    // give an error and no count.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1.small").arg(Quoted(name))), QStringLiteral("0"));
    db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Quoted(name)));
}

// "Create new database" on a name that exists (as one a failed run left): an empty database is
// taken and filled, one that holds tables is refused before the run, naming it.
// A run that made its database and then failed says that the database is left; the next run with
// "Create new database" is told what the database holds instead of failing on CREATE DATABASE.
TEST_F(TransferDBTest, ARunThatCreatedItsDatabaseAndFailedSaysItIsLeft)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY)");
    db.exec("INSERT INTO t VALUES (7)");
    const QString name = db.name() + QStringLiteral("_failed");
    db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Quoted(name)));
    Make();
    TypeDestination(name, tidewell::test::Server().password);
    form->chCreateNew->setChecked(true);
    form->buNext->click();
    ToOptions();
    // Another client takes the row the run is about to copy, once the run has made the table.
    Statements monitor;
    monitor.OnStatement = [&](const DbMonitorEvent &e) {
        // Waits for the report that CREATE TABLE succeeded, since the table must exist before the
        // row can go in. The row goes through the fixture's connection, and the wizard's INSERT of
        // 7 then meets a duplicate key.
        if (e.Ok && e.Sql.startsWith(QLatin1String("CREATE TABLE")))
            db.exec(QStringLiteral("INSERT INTO %1.t VALUES (7)").arg(Quoted(name)));
    };
    const QStringList boxes = Transfer();
    // The second run below must not trigger the insertion again.
    monitor.OnStatement = nullptr;
    const QString left = QStringLiteral("The database %1 that this run created is left on the server.").arg(name);
    ASSERT_EQ(boxes.size(), 1) << Log().join('\n').toStdString();
    EXPECT_TRUE(boxes.first().contains(QLatin1String("Duplicate entry '7'"))) << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().endsWith(left)) << boxes.first().toStdString();
    EXPECT_TRUE(Log().contains(left)) << Log().join('\n').toStdString();
    EXPECT_EQ(db.column(QStringLiteral("SHOW TABLES FROM %1").arg(Quoted(name))), QStringList{QStringLiteral("t")});

    // "Create new database" is still ticked in this wizard. The database now holds t, so the run
    // is refused before it starts.
    const QStringList again = Transfer();
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again.first().startsWith(QStringLiteral("The database %1 exists already and holds tables").arg(name)))
        << again.first().toStdString();
    db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Quoted(name)));
}

TEST_F(TransferDBTest, CreatingADatabaseThatExistsTakesItEmptyOrRefusesIt)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY)");
    db.exec("INSERT INTO t VALUES (7)");
    const QString name = db.name() + QStringLiteral("_left");
    db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Quoted(name)));
    db.exec(QStringLiteral("CREATE DATABASE %1").arg(Quoted(name)));
    // The empty round comes first; the second adds a table to the same database, so the two differ
    // only in what the database holds.
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "with a table");
        if (!empty)
            db.exec(QStringLiteral("CREATE TABLE %1.other (id INT)").arg(Quoted(name)));
        Make();
        TypeDestination(name, tidewell::test::Server().password);
        form->chCreateNew->setChecked(true);
        form->buNext->click();
        ToOptions();
        const QStringList shown = Transfer();
        if (empty) {
            EXPECT_EQ(shown, QStringList{}) << Log().join('\n').toStdString();
            EXPECT_TRUE(Log().contains(QStringLiteral("The database %1 exists and is empty: the transfer fills it.").arg(name)));
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT id FROM %1.t").arg(Quoted(name))), QStringLiteral("7"));
            // Takes the copied table away, so that in the next round other is the only table and
            // the list at the end can show that nothing was added.
            db.exec(QStringLiteral("DROP TABLE %1.t").arg(Quoted(name)));
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0], QStringLiteral("The database %1 exists already and holds tables: choose another name, or "
                                               "untick \"Create new database\" to transfer into it.")
                                    .arg(name));
            EXPECT_EQ(db.column(QStringLiteral("SHOW TABLES FROM %1").arg(Quoted(name))), QStringList{QStringLiteral("other")});
        }
    }
    db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Quoted(name)));
}
