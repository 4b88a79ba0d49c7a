// The shell's helpers and the global data module against the test server.
#include "tests/shell/ShellFixtures.h"

#include "kit/SohoEdit.h"
#include "model/MySQLMeta.h"
#include "model/MySQLRepository.h"
#include "shell/GlobalDm.h"
#include "tests/model/MySQLFixtures.h"

#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

using namespace shellfixtures;

namespace {

// The global data module with the fixture's database registered and connected.
class GlobalServer : public ::testing::Test
{
protected:
    // The database pointer comes from the module's repository and nothing here deletes it, so it
    // is good only while the module lives. The alias set here is also the name under which the
    // prune test finds the database's registry keys.
    void SetUp() override
    {
        ClearProductKey();
        module = std::make_unique<TdmGlobal>();
        database = module->Repository->AddDatabase();
        database->SetAlias(QStringLiteral("shell"));
        ConfigureRegistration(database, db.name());
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use the
        // connection without checking it again. TearDown still runs.
        ASSERT_TRUE(database->Connect());
        // Turns a sync call into one line "name/type/kind", so a test can compare the calls, their
        // order and their number as a plain string list.
        SetExplorerSyncHandler([this](const QString &name, int type, int kind) {
            syncs << QStringLiteral("%1/%2/%3").arg(name).arg(type).arg(kind);
        });
    }
    void TearDown() override
    {
        // The handler holds this and appends to syncs. It goes first, so that nothing done while
        // the module is destroyed can add lines or reach a fixture that is going away.
        SetExplorerSyncHandler({});
        module.reset();
        ClearProductKey();
    }

    // Rereads the table list first, because the tests create their tables with db.exec, behind the
    // model's back. A missing table gives a failed expectation and a null result, so callers
    // assert on the result before using it.
    TMyTable *Loaded(const QString &name)
    {
        database->GetTables(true);
        TMyTable *table = database->FindTable(name, false);
        EXPECT_NE(table, nullptr) << name.toStdString();
        if (table)
            table->Load();
        return table;
    }

    // Members are destroyed in reverse order, so the test database outlives the settings scope and
    // the module connected to it.
    tidewell::test::TestDatabase db;
    SettingsScope scope;
    std::unique_ptr<TdmGlobal> module;
    TMyDatabase *database = nullptr;
    QStringList syncs;
};

// Answers the new-name question with Name (Enter), or cancels it.
std::function<void(QDialog *)> NameAnswer(const QString &Name, bool Ok = true)
{
    // Name and Ok are captured by value because the step runs only when the dialog opens, long
    // after this function has returned. A null Name types nothing and so accepts the proposed
    // name.
    return [Name, Ok](QDialog *dialog) {
        auto *edit = dialog->findChild<TsohoEdit *>(QStringLiteral("Edit"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "New Field...");
        if (!Name.isNull()) {
            edit->selectAll();
            QTest::keyClicks(edit, Name);
        }
        PressKey(dialog, Ok ? Qt::Key_Return : Qt::Key_Escape);
    };
}

std::function<void(QDialog *)> YesNoAnswer(bool Yes, QString *Shown = nullptr)
{
    // The text is read before the key press, since the press answers the dialog. Shown must point
    // to a string that lives until then.
    return [Yes, Shown](QDialog *dialog) {
        if (Shown)
            *Shown = dialog->findChild<QLabel *>(QStringLiteral("Message"))->text();
        PressKey(dialog, Yes ? Qt::Key_Y : Qt::Key_N);
    };
}

} // namespace

TEST_F(GlobalServer, DuplicateFieldQuotesEveryNameAndCopiesDataOnYesOnly)
{
    // The plain name, as the model uses it. In SQL a backtick inside a quoted name is doubled, so
    // the column `the ``id``` below is the one called the `id`.
    const QString table = QStringLiteral("my `odd` table");
    db.exec(QStringLiteral("CREATE TABLE `my ``odd`` table` (`the ``id``` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                           " `a b` VARCHAR(10)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO `my ``odd`` table` (`a b`) VALUES ('x'), ('y')"));
    TMyTable *t = Loaded(table);
    ASSERT_NE(t, nullptr);

    // A name the table has already is asked for again; the proposal is the name + "_new".
    QString question;
    // Three steps for one call: "A B" collides with the column "a b" because case does not count,
    // so the name is asked for again; the null answer keeps the proposal the `id`_new; Yes then
    // copies the data.
    AnswerDialogs({NameAnswer(QStringLiteral("A B")), NameAnswer(QString()), YesNoAnswer(true, &question)}, [&] {
        DuplicateTableField(database, table, QStringLiteral("the `id`"), t->Fields());
        return true;
    });
    EXPECT_EQ(question, "Copy data from the `id` to the `id`_new?");
    EXPECT_EQ(db.column(QStringLiteral("SELECT `the ``id``_new` FROM `my ``odd`` table` ORDER BY 1")),
              QStringList({"1", "2"}));
    // The copy is neither a key nor a counter.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT(COLUMN_KEY, '|', EXTRA) FROM information_schema.COLUMNS"
                                       " WHERE TABLE_SCHEMA = DATABASE() AND COLUMN_NAME = 'the `id`_new'")),
              "|");
    // The table is not loaded again before this, so the copy must already be in the model's own
    // field list and not just on the server.
    TMyField *copy = t->FindField(QStringLiteral("the `id`_new"));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->Flags().contains(myffPriKey));

    // No: the column is made, its data is not copied.
    AnswerDialogs({NameAnswer(QStringLiteral("a b 2")), YesNoAnswer(false)}, [&] {
        DuplicateTableField(database, table, QStringLiteral("a b"), t->Fields());
        return true;
    });
    // COUNT of a column skips NULLs, so 0 with two rows in the table shows that the column exists
    // and holds no data.
    EXPECT_EQ(db.column(QStringLiteral("SELECT COUNT(`a b 2`) FROM `my ``odd`` table`")), QStringList{"0"});
    // One sync for each column made. The refused name "A B" in the first call added none.
    EXPECT_EQ(syncs, QStringList({"my `odd` table/1/4", "my `odd` table/1/4"}));

    // Cancelling the name makes nothing; an unknown column asks nothing.
    const int columns = t->Fields()->Count();
    AnswerDialogs({NameAnswer(QString(), false)}, [&] {
        DuplicateTableField(database, table, QStringLiteral("a b"), t->Fields());
        return true;
    });
    // No answers are queued for this call, so it has to return without opening a dialog.
    DuplicateTableField(database, table, QStringLiteral("missing"), t->Fields());
    EXPECT_EQ(t->Fields()->Count(), columns);
    EXPECT_EQ(syncs.size(), 2);
}

TEST_F(GlobalServer, MetadataLogGetsTheAlterTextOfEachCommit)
{
    const QString path = Scratch(QStringLiteral("meta.log"));
    // A log left by an earlier run would break the check below that no file exists while logging
    // is off.
    QFile::remove(path);
    database->MetaLogFile = path;
    db.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    TMyTable *t = Loaded(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);

    // Off: nothing is logged.
    TMyField *off = t->Fields()->Add();
    off->SetName(QStringLiteral("off"));
    off->SetFieldType(myftInteger);
    off->Commit();
    EXPECT_FALSE(QFile::exists(path));

    database->MetaLog = true;
    TMyField *f = t->Fields()->Add();
    f->SetName(QStringLiteral("note"));
    f->SetFieldType(myftVarChar);
    f->SetSize(20);
    // Taken before Commit, while the field is still a pending addition, to be compared with what
    // the commit writes to the log.
    const QString alter = f->GetAlterSQL();
    ASSERT_FALSE(alter.isEmpty());
    f->Commit();
    const QString text = QString::fromUtf8(ReadFile(path));
    // The dot matches line breaks too, so an ALTER text of several lines is captured whole. A
    // second entry in the log would end up inside the capture and fail the comparison with alter.
    const QRegularExpression entry(QStringLiteral("^\r\n/\\*------ [^\r\n]+ --------\\*/\r\n\r\n(.*)\r\n$"),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = entry.match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    EXPECT_EQ(match.captured(1), alter);
    EXPECT_EQ(db.column(QStringLiteral("SHOW COLUMNS FROM t LIKE 'note'")), QStringList{"note"});
}

TEST_F(GlobalServer, PruneObjectWindowStatesAfterADrop)
{
    db.exec(QStringLiteral("CREATE TABLE t1 (id INT)"));
    db.exec(QStringLiteral("CREATE TABLE t2 (id INT)"));
    database->GetTables(true);
    const QString base = QLatin1String(DBFORMS_KEY) + QStringLiteral("\\shell");
    // Four saved states: a table about to be dropped, one that stays, a UDF the database does not
    // have, and a tool window that stands for no database object.
    for (const char *sub : {"\\Tables\\t1", "\\Tables\\t2", "\\UDFs\\gone", "\\DBTools\\SQLEditor"})
        WriteRegistryBool(base + QLatin1String(sub), QStringLiteral("IsActive"), true);

    // The table is dropped through the model, as the explorer drops it.
    TMyTables *tables = database->Tables();
    tables->DeleteItem(tables->IndexOfName(QStringLiteral("t1")), true);
    database->Commit();
    // Pruning compares the keys with what the database has, so the drop must have reached the
    // server before the checks below mean anything.
    ASSERT_EQ(db.column(QStringLiteral("SHOW TABLES")), QStringList{"t2"});

    PruneObjectWindowStates(database);
    EXPECT_EQ(SubKeys(base + QStringLiteral("\\Tables")), QStringList{"t2"});
    EXPECT_FALSE(KeyExists(base + QStringLiteral("\\UDFs"))) << "left empty";
    // UDFs held only the entry "gone" and disappears with it. DBTools stays, although no object of
    // the database bears the name SQLEditor.
    EXPECT_EQ(SubKeys(base), QStringList({"DBTools", "Tables"}));

    // A disconnected database cannot tell what it has: nothing is pruned.
    database->Disconnect();
    PruneObjectWindowStates(database);
    EXPECT_EQ(SubKeys(base + QStringLiteral("\\Tables")), QStringList{"t2"});
}

TEST_F(GlobalServer, ValueListsEscapedThroughTheSession)
{
    // A member ending in a backslash stays one member; quotes stay inside theirs.
    const QString members = QStringLiteral("a\\,it's,b");
    const QString quoted = QuoteValueList(members, database);
    db.exec(QStringLiteral("CREATE TABLE e (v ENUM(%1))").arg(quoted));
    // Asking the server for the type proves the quoting end to end: the backslash comes back
    // doubled and the apostrophe doubled, in three separate members.
    EXPECT_EQ(db.column(QStringLiteral("SELECT COLUMN_TYPE FROM information_schema.COLUMNS"
                                       " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'e'")),
              QStringList{"enum('a\\\\','it''s','b')"});

    TDatabaseList list;
    FillConnectedDatabases(list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0).Database, database);
    // The text is the alias from SetUp followed by the real database name in brackets.
    EXPECT_EQ(list.at(0).Text, QStringLiteral("shell [%1]").arg(db.name()));
}
