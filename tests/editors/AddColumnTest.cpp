/*
 * Drives the field and table dialog the way a user would and checks what the server ends up
 * holding. The first test needs only the dialog: it steps through column types and compares which
 * controls each type enables. The others share a fixture with a test database and a connection
 * registered for the dialog. In them a handler for the next modal window is set first, then a call
 * such as AddTableField opens the dialog and returns once it is closed, and only after that are
 * the tables read back. Handlers capture the test's local variables by reference, so they must run
 * before the test's scope ends.
 */
#include "editors/AddColumnF.h"
#include "editors/ValuesEditorF.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLRepository.h"
#include "platform/classes/RadioGroup.h"
#include "shell/CommonFuncs.h"
#include "shell/OkCancelFr.h"
#include "shell/ShellOpeners.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLSchemaFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The column page as the type rules leave it: the enabled boxes among U(nsigned) Z(erofill)
// B(inary) A(uto increment) D(imension box) S(ize) P(recision) V(alues) and the default editor's
// kind, then Size and Precision.
QString TypeState(TfmAddColumn *f)
{
    // The letters come in the order of the array below, whatever order the controls were enabled
    // in, so expected strings must keep that order. With nothing enabled the result starts with a
    // space: DATE gives " text 1,0".
    QString boxes;
    const std::pair<QWidget *, char> controls[] = {{f->chUnsigned, 'U'},     {f->chZerofill, 'Z'}, {f->chBinary, 'B'},
                                                   {f->chAutoInc, 'A'},      {f->chUseDimension, 'D'},
                                                   {f->edSize, 'S'},         {f->edPrecision, 'P'}, {f->edValues, 'V'}};
    for (const auto &[w, letter] : controls)
        if (w->isEnabled())
            boxes += QLatin1Char(letter);
    // A disabled editor counts as "none" before its kind is looked at, as for BLOB. A combo box is
    // then "list" (ENUM), an editor with a pick action "pick" (SET), anything else "text".
    QString editor = QStringLiteral("none");
    if (f->DefaultEditor()->isEnabled())
        editor = qobject_cast<QComboBox *>(f->DefaultEditor()) ? QStringLiteral("list")
                 : f->DefaultValuesAction()                     ? QStringLiteral("pick")
                                                                : QStringLiteral("text");
    // Boxes and editor are filled in by one call, then size and precision take the two markers
    // left. TINYINT yields "UZADS text 4,0": five controls enabled, a text default, size 4 and
    // precision 0.
    return QStringLiteral("%1 %2 %3,%4").arg(boxes, editor).arg(f->edSize->value()).arg(f->edPrecision->value());
}

// One dialog per version goes through all the types in turn, so each type must also undo what the
// one before it left. After DECIMAL has set size 11, for example, DATE has to bring it back to 1.
TEST(ColumnDialog, TypeRulesByServerVersion)
{
    shellfixtures::SettingsScope settings;
    VersionedDatabases databases;
    struct Case {
        const char *type;
        QString v40001, v40002, current;
    };
    // An empty expectation means the type must not be offered at that version, as GEOMETRY at the
    // first two. FLOAT and DECIMAL differ between 40001 and 40002: the unsigned and auto increment
    // boxes are enabled only from the second on.
    const Case cases[] = {
        {"TINYINT", "UZADS text 4,0", "UZADS text 4,0", "UZADS text 4,0"},
        {"INTEGER", "UZADS text 11,0", "UZADS text 11,0", "UZADS text 11,0"},
        {"BIGINT", "UZADS text 20,0", "UZADS text 20,0", "UZADS text 20,0"},
        {"FLOAT", "ZDSP text 9,3", "UZADSP text 9,3", "UZADSP text 9,3"},
        {"DECIMAL", "ZDSP text 11,0", "UZADSP text 11,0", "UZADSP text 11,0"},
        {"DATE", " text 1,0", " text 1,0", " text 1,0"},
        {"TIMESTAMP", "DS text 14,0", "DS text 14,0", "DS text 14,0"},
        {"CHAR", "BS text 1,0", "BS text 1,0", "BS text 1,0"},
        {"VARCHAR", "BS text 1,0", "BS text 1,0", "BS text 1,0"},
        {"BLOB", " none 1,0", " none 1,0", " none 1,0"},
        {"LONGTEXT", " none 1,0", " none 1,0", " none 1,0"},
        {"ENUM", "V list 1,0", "V list 1,0", "V list 1,0"},
        {"SET", "V pick 1,0", "V pick 1,0", "V pick 1,0"},
        {"GEOMETRY", "", "", " text 1,0"},
    };
    for (int version : {40001, 40002, 101106}) {
        std::unique_ptr<TfmAddColumn> f(CreateForm<TfmAddColumn>());
        f->SetDatabase(databases.Add(version));
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.type).arg(version).toStdString());
            const QString expected = version == 40001 ? c.v40001 : version == 40002 ? c.v40002 : c.current;
            const int at = f->cbType->findText(c.type);
            // A type that must be absent has no index to select, so the remaining checks are
            // skipped for it.
            if (expected.isEmpty()) {
                EXPECT_EQ(at, -1);
                continue;
            }
            ASSERT_GE(at, 0);
            // The position of a type is its ordinal.
            EXPECT_EQ(FieldTypeFromText(c.type), at);
            // The state is read straight after the index changes, without running the event loop,
            // so the dialog has to apply its type rules within that change.
            f->cbType->setCurrentIndex(at);
            EXPECT_EQ(TypeState(f.get()), expected);
        }
    }
}

// A connected database whose tables each test makes.
class ColumnDialogServer : public ::testing::Test
{
protected:
    // The alias and registration are set before connecting. The openers are copied at the end so
    // that a test can replace one of them and TearDown can put the whole set back.
    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("cd"));
        ConfigureRegistration(database, db.name());
        ASSERT_TRUE(database->Connect());
        SetRegisteredDatabases(repository.Databases());
        savedOpeners = ShellOpeners();
    }
    void TearDown() override
    {
        // An opener set by a test refers to that test's local variables, which are gone by now, so
        // the saved set comes back before anything else is done.
        ShellOpeners() = savedOpeners;
        // The repository is a member and is destroyed after TearDown; its list is withdrawn from
        // the shell while it still exists.
        SetRegisteredDatabases(nullptr);
        database->Disconnect();
    }

    // Names come in table order, so comparing the list checks a column's position as well as its
    // presence. It asks the server through db, not through the model the dialog works on.
    QStringList Columns(const QString &table)
    {
        return db.column(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                        "DATABASE() AND table_name = '%1' ORDER BY ordinal_position")
                             .arg(table));
    }
    // Gives the full declaration as the server writes it, length or members included, such as
    // "varchar(20)" or "set('x','y','z')".
    QString ColumnType(const QString &table, const QString &column)
    {
        return db.scalar(QStringLiteral("SELECT column_type FROM information_schema.columns WHERE table_schema = "
                                        "DATABASE() AND table_name = '%1' AND column_name = '%2'")
                             .arg(table, column));
    }
    QString TableFact(const QString &table, const char *what)
    {
        // The fact's name goes into the statement unquoted because it is a column of
        // information_schema.tables, such as engine or create_options. It is filled in first, the
        // table name second.
        return db.scalar(QStringLiteral("SELECT %1 FROM information_schema.tables WHERE table_schema = DATABASE() "
                                        "AND table_name = '%2'")
                             .arg(QLatin1String(what), table));
    }
    // Opens the dialog's value list editor, adds the members one by one and closes it with OK.
    static void AddInListEditor(TfmAddColumn *f, const QStringList &members)
    {
        // The handler has to be in place before the trigger below opens the editor. It holds the
        // member list by reference, so the editor must be finished with before this method
        // returns.
        modaldriver::OnNextModal<TfmValuesEditor>([&](TfmValuesEditor *v) {
            for (const QString &m : members) {
                v->fmValues->SetEditorText(m);
                v->fmValues->buAdd->click();
            }
            v->fmButtons->buOK->click();
        });
        f->aValues->trigger();
    }
    // The fixed-string match ignores case, so an engine is found however the server capitalises
    // it. A failed assertion leaves only this method: the caller's handler runs on with the old
    // selection.
    static void Choose(QComboBox *box, const QString &text)
    {
        const int at = box->findText(text, Qt::MatchFixedString);
        ASSERT_GE(at, 0) << text.toStdString();
        box->setCurrentIndex(at);
    }

    shellfixtures::SettingsScope settings;
    // Declared before the repository and so destroyed after it: the test database outlasts the
    // model objects registered on it.
    tidewell::test::TestDatabase db;
    TMyRepository repository;
    // Obtained from the repository in SetUp; the fixture disconnects it but does not delete it.
    TMyDatabase *database = nullptr;
    TShellOpeners savedOpeners;
};

// The table is not made anew between cases, so each expected order contains the columns added
// before. The third case starts from n2, a, b, c, d, n1; position 2, counted from zero, is b, and
// n3 lands right after it.
TEST_F(ColumnDialogServer, AddFieldLastFirstAndAfterAColumn)
{
    db.exec("CREATE TABLE t (a INT, b INT, c INT, d INT)");
    struct Case {
        const char *name;
        int position; // as the field list hands it
        int mode;     // the insert mode chosen in the dialog (-1: as opened)
        QString clause;
        QStringList order;
    };
    const Case cases[] = {
        {"last", -1, -1, "ADD COLUMN `n1`", {"a", "b", "c", "d", "n1"}},
        {"first", -1, 1, "FIRST", {"n2", "a", "b", "c", "d", "n1"}},
        {"after the third column", 2, -1, "AFTER `b`", {"n2", "a", "b", "n3", "c", "d", "n1"}},
    };
    // Numbers the new columns n1, n2, n3 in the order of the cases; the clauses and orders above
    // rely on these names.
    int index = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("n%1").arg(index++);
        MonitorLog log;
        QString preselected;
        modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
            EXPECT_EQ(f->windowTitle(), "Add new field");
            EXPECT_TRUE(f->tsField->isVisible());
            EXPECT_FALSE(f->pcMain->tabBar()->isVisible());
            EXPECT_FALSE(f->buBack->isVisible());
            EXPECT_TRUE(f->edColumn->text().isEmpty());
            EXPECT_FALSE(f->buOK->isEnabled());
            // The field box matters only in insert mode 2, which places the column after another
            // one. In the other modes the result stays empty.
            preselected = f->rgInsertMode->ItemIndex() == 2 ? f->cbFields->currentText() : QString();
            f->edColumn->setText(name);
            EXPECT_TRUE(f->buOK->isEnabled());
            Choose(f->cbType, "INTEGER");
            // Mode 1 puts the column first. Where the case gives -1, the mode the dialog derived
            // from the position is left alone, which is what the third case checks.
            if (c.mode >= 0)
                f->rgInsertMode->SetItemIndex(c.mode);
            f->buOK->click();
        });
        EXPECT_TRUE(AddTableField("t", database, c.position));
        if (c.position == 2) {
            EXPECT_EQ(preselected, "b");
        }
        // The log may hold other statements the dialog needed, so only the ALTER TABLE ones are
        // counted: one added field must cost exactly one.
        const QStringList sent = log.Sent().filter("ALTER TABLE");
        ASSERT_EQ(sent.size(), 1) << log.Sent().join("\n").toStdString();
        EXPECT_TRUE(sent.first().contains(c.clause)) << sent.first().toStdString();
        // The clause of the first case would also be found in a statement that goes on with a
        // position, so the absence of one is checked separately.
        if (c.position < 0 && c.mode < 0) {
            EXPECT_FALSE(sent.first().contains("FIRST") || sent.first().contains("AFTER")) << sent.first().toStdString();
        }
        EXPECT_EQ(Columns("t"), c.order);
    }
}

// The first table has a key already and the second has none, so the box is disabled in one dialog
// and enabled in the other.
TEST_F(ColumnDialogServer, PrimaryKeyBoxOnlyWithoutAPrimaryKey)
{
    db.exec("CREATE TABLE k (id INT PRIMARY KEY, v INT)");
    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        EXPECT_FALSE(f->chPrimKey->isEnabled());
        f->edColumn->setText("extra");
        Choose(f->cbType, "INTEGER");
        // Checked but disabled: no second primary key is asked for.
        f->chPrimKey->setChecked(true);
        // Set next to the ignored key box to show that only the disabled box is left out: the new
        // column has no key but is NOT NULL.
        f->chNotNull->setChecked(true);
        f->buOK->click();
    });
    EXPECT_TRUE(AddTableField("k", database, -1));
    EXPECT_EQ(db.scalar("SELECT column_key FROM information_schema.columns WHERE table_schema = DATABASE() AND "
                        "table_name = 'k' AND column_name = 'extra'"),
              "");
    EXPECT_EQ(db.scalar("SELECT is_nullable FROM information_schema.columns WHERE table_schema = DATABASE() AND "
                        "table_name = 'k' AND column_name = 'extra'"),
              "NO");

    // Without a key in the table the same box counts, and the server reports the new column as
    // PRI.
    db.exec("CREATE TABLE nk (v INT)");
    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        EXPECT_TRUE(f->chPrimKey->isEnabled());
        f->edColumn->setText("id");
        Choose(f->cbType, "INTEGER");
        f->chPrimKey->setChecked(true);
        f->buOK->click();
    });
    EXPECT_TRUE(AddTableField("nk", database, -1));
    EXPECT_EQ(db.scalar("SELECT column_key FROM information_schema.columns WHERE table_schema = DATABASE() AND "
                        "table_name = 'nk' AND column_name = 'id'"),
              "PRI");
}

TEST_F(ColumnDialogServer, ARefusedRenameKeepsTheDialogOpenAndTheOldName)
{
    db.exec("CREATE TABLE r (a INT, b VARCHAR(20) NOT NULL DEFAULT 'x')");
    QStringList errors;
    bool stillOpen = false;
    QString typed, modelName;
    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        EXPECT_EQ(f->windowTitle(), "Edit field 'b'");
        EXPECT_EQ(f->edSize->value(), 20);
        EXPECT_TRUE(f->chNotNull->isChecked());
        EXPECT_EQ(f->DefaultEditorText(), "x");
        f->edColumn->setText("a"); // the table has that column already
        // Must exist before OK is clicked, since the server's refusal comes up as a message box on
        // top of the dialog. It is local to this handler and answers boxes until the handler ends.
        modaldriver::ModalAnswerer<TMessageForm> boxes([&](TMessageForm *box) {
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("Message")))
                errors << label->text();
            box->done(mrOk);
        });
        f->buOK->click();
        EXPECT_TRUE(modaldriver::WaitUntil([&] { return !errors.isEmpty(); }));
        // Leaves time for the dialog to close or a second box to come up, either of which would
        // fail the checks after the call.
        QTest::qWait(50);
        stillOpen = f->isVisible();
        typed = f->edColumn->text();
        // Looked up while the dialog is still open: a refused rename must leave the field under
        // its old name in the model, not just on the server.
        modelName = database->FindField("r", "b", false) ? "b" : "";
        // The same dialog then takes a free name, so the edit as a whole succeeds and the column
        // keeps its place after a.
        f->edColumn->setText("c");
        f->buOK->click();
    });
    EXPECT_TRUE(EditTableField("r", "b", database));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("Duplicate column")) << errors.first().toStdString();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(typed, "a");
    EXPECT_EQ(modelName, "b");
    EXPECT_EQ(Columns("r"), (QStringList{"a", "c"}));
    // What was not touched stays: the length, NOT NULL and the default.
    EXPECT_EQ(ColumnType("r", "c"), "varchar(20)");
    // The server gives a text default as a literal, so the quotes belong to the expected value.
    EXPECT_EQ(db.scalar("SELECT column_default FROM information_schema.columns WHERE table_schema = DATABASE() AND "
                        "table_name = 'r' AND column_name = 'c'"),
              "'x'");
}

TEST_F(ColumnDialogServer, EnumAndSetMembersRoundTripWithTheirDefaults)
{
    db.exec("CREATE TABLE e (id INT)");
    // Splits at the commas into three members, each awkward in its own way: one with a quote, one
    // ending in a backslash and one outside ASCII.
    const QString members = QStringLiteral("a'b,c\\,\u00fc");
    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        f->edColumn->setText("kind");
        Choose(f->cbType, "ENUM");
        // The members come from the list editor.
        AddInListEditor(f, members.split(','));
        EXPECT_EQ(f->edValues->text(), members);
        auto *list = qobject_cast<QComboBox *>(f->DefaultEditor());
        ASSERT_NE(list, nullptr);
        // Three members and the empty entry make four, so index 2 is the second member, the one
        // ending in a backslash.
        EXPECT_EQ(list->count(), 4); // an empty entry first
        list->setCurrentIndex(2);
        f->buOK->click();
    });
    ASSERT_TRUE(AddTableField("e", database, -1));
    EXPECT_EQ(ColumnType("e", "kind"), QStringLiteral("enum('a''b','c\\\\','\u00fc')"));

    // Reads the column back into a new dialog, where quote and backslash must appear unescaped
    // again. Cancel makes the edit return false.
    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        EXPECT_EQ(f->edValues->text(), members);
        EXPECT_EQ(f->DefaultEditorText(), "c\\");
        f->buCancel->click();
    });
    EXPECT_FALSE(EditTableField("e", "kind", database));

    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        f->edColumn->setText("tags");
        Choose(f->cbType, "SET");
        f->edValues->setText("x,y,z");
        ASSERT_NE(f->DefaultValuesAction(), nullptr);
        // The default is picked from the members.
        modaldriver::OnNextModal<TfmValuesEditor>([&](TfmValuesEditor *v) {
            auto *pick = qobject_cast<QComboBox *>(v->fmValues->ValueEditor());
            // Unlike the ENUM default list, the pick list has no empty entry: x, y and z make
            // three.
            EXPECT_EQ(pick ? pick->count() : -1, 3);
            for (const char *m : {"z", "x"}) {
                v->fmValues->SetEditorText(QString::fromLatin1(m));
                v->fmValues->buAdd->click();
            }
            v->fmButtons->buOK->click();
        });
        f->DefaultValuesAction()->trigger();
        // The dialog keeps the order of picking, z before x. The server then stores the default in
        // the order the members were declared, hence 'x,z' below.
        EXPECT_EQ(f->DefaultEditorText(), "z,x");
        f->buOK->click();
    });
    ASSERT_TRUE(AddTableField("e", database, -1));
    EXPECT_EQ(ColumnType("e", "tags"), "set('x','y','z')");
    EXPECT_EQ(db.scalar("SELECT column_default FROM information_schema.columns WHERE table_schema = DATABASE() AND "
                        "table_name = 'e' AND column_name = 'tags'"),
              "'x,z'");
}

TEST_F(ColumnDialogServer, EnumMembersKeepTheirCommasAndSetRefusesThem)
{
    db.exec("CREATE TABLE v (id INT)");
    // One member with a comma, one with a quote and one plain. In the dialog's list text only the
    // comma calls for quotes, so it's stays as it is.
    const QStringList members{"x,y", "it's", "plain"};
    // The list text of the dialog: a member with a comma in quotes, so that it stays one.
    const QString listText = QStringLiteral("'x,y',it's,plain");
    // Asks the server anew at each call, so the same lambda serves before and after an edit.
    const auto showCreate = [&] { return db.rows("SHOW CREATE TABLE v").value(0); };
    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        f->edColumn->setText("kind");
        Choose(f->cbType, "ENUM");
        AddInListEditor(f, members);
        EXPECT_EQ(f->edValues->text(), listText);
        auto *list = qobject_cast<QComboBox *>(f->DefaultEditor());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->itemText(1), "x,y");
        list->setCurrentIndex(1);
        f->buOK->click();
    });
    ASSERT_TRUE(AddTableField("v", database, -1));
    EXPECT_TRUE(showCreate().contains("enum('x,y','it''s','plain') DEFAULT 'x,y'")) << showCreate().toStdString();

    // Read back from the server, the dialog and its list editor show the members whole; a change
    // of another property keeps them, and so does a member added to them.
    QStringList rows;
    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        EXPECT_EQ(f->edValues->text(), listText);
        EXPECT_EQ(f->DefaultEditorText(), "x,y");
        // The list editor is opened only to read its rows and is cancelled, so the edit sent
        // afterwards changes nothing but NOT NULL.
        modaldriver::OnNextModal<TfmValuesEditor>([&](TfmValuesEditor *v) {
            for (int i = 0; i < v->fmValues->tlValues->topLevelItemCount(); ++i)
                rows << v->fmValues->tlValues->topLevelItem(i)->text(0);
            v->fmButtons->buCancel->click();
        });
        f->aValues->trigger();
        f->chNotNull->setChecked(true);
        f->buOK->click();
    });
    ASSERT_TRUE(EditTableField("v", "kind", database));
    EXPECT_EQ(rows, members);
    EXPECT_TRUE(showCreate().contains("enum('x,y','it''s','plain') NOT NULL DEFAULT 'x,y'")) << showCreate().toStdString();
    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        // The quoted text appended here counts as one member, so the list grows from three to four
        // and not to six.
        f->edValues->setText(f->edValues->text() + ",'a,b,c'");
        f->buOK->click();
    });
    ASSERT_TRUE(EditTableField("v", "kind", database));
    EXPECT_EQ(ColumnType("v", "kind"), "enum('x,y','it''s','plain','a,b,c')");

    // A SET member cannot hold a comma: the dialog says which and stays open.
    QStringList errors;
    bool stillOpen = false;
    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        f->edColumn->setText("tags");
        Choose(f->cbType, "SET");
        f->edValues->setText("red,'x,y',blue");
        modaldriver::ModalAnswerer<TMessageForm> boxes([&](TMessageForm *box) {
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("Message")))
                errors << label->text();
            box->done(mrOk);
        });
        f->buOK->click();
        EXPECT_TRUE(modaldriver::WaitUntil([&] { return !errors.isEmpty(); }));
        // Gives a dialog that closes wrongly the time to do so before its visibility is noted.
        QTest::qWait(50);
        stillOpen = f->isVisible();
        f->buCancel->click();
    });
    EXPECT_FALSE(AddTableField("v", database, -1));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("'x,y'")) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains("SET")) << errors.first().toStdString();
    EXPECT_TRUE(stillOpen);
    // The refused column must not have reached the server in any form, so only the earlier two are
    // there.
    EXPECT_EQ(Columns("v"), (QStringList{"id", "kind"}));
}

TEST_F(ColumnDialogServer, CreateTableInTwoStepsOpensItsEditor)
{
    // Takes the first default name, so the dialog has to propose table2.
    db.exec("CREATE TABLE table1 (id INT)");
    QStringList opened;
    // Notes the request instead of opening a window; TearDown restores the real opener.
    ShellOpeners().OpenTableEditor = [&](const QString &Name, TMyDatabase *Database) {
        opened << Name;
        EXPECT_EQ(Database, database);
    };
    QStringList captions;
    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        EXPECT_EQ(f->edTable->text(), "table2");
        EXPECT_EQ(f->edColumn->text(), "field1");
        EXPECT_TRUE(f->pcMain->tabBar()->isVisible());
        captions << f->windowTitle();
        EXPECT_FALSE(f->buBack->isEnabled());
        // A name of spaces alone counts as empty and keeps OK disabled.
        f->edTable->setText("  ");
        EXPECT_FALSE(f->buOK->isEnabled());
        f->edTable->setText("orders");
        EXPECT_TRUE(f->buOK->isEnabled());
        f->buNext->click();
        captions << f->windowTitle();
        EXPECT_FALSE(f->buNext->isEnabled());
        Choose(f->cbType, "VARCHAR");
        f->edSize->setValue(40);
        f->buOK->click();
    });
    EXPECT_TRUE(CreateNewTable(database, true));
    EXPECT_EQ(captions, (QStringList{"Create Table (Step 1/2)", "Create Table (Step 2/2)"}));
    EXPECT_EQ(opened, QStringList{"orders"});
    EXPECT_EQ(ColumnType("orders", "field1"), "varchar(40)");

    // The first free name of an empty database is table1.
    tidewell::test::TestDatabase empty;
    TMyDatabase *other = repository.AddDatabase();
    ConfigureRegistration(other, empty.name());
    ASSERT_TRUE(other->Connect());
    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        EXPECT_EQ(f->edTable->text(), "table1");
        f->buCancel->click();
    });
    EXPECT_FALSE(CreateNewTable(other, false));
    EXPECT_TRUE(empty.column("SHOW TABLES").isEmpty());
    // TearDown disconnects only the fixture's own database, so this one is disconnected here,
    // before the test database it uses goes out of scope.
    other->Disconnect();
}

TEST_F(ColumnDialogServer, CreateTableWithTheDefaultsTakesTheServersDefaultEngine)
{
    // Read from the server instead of being written down, so the test holds whatever engine the
    // server is set to. The engine group must follow it: 1 for a transactional engine, 0
    // otherwise.
    const QString serverDefault = db.scalar("SELECT @@default_storage_engine");
    ASSERT_FALSE(serverDefault.isEmpty());
    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        EXPECT_EQ(f->cbTableType->currentText(), serverDefault);
        EXPECT_EQ(f->rgTableType->ItemIndex(), database->EngineIsTransactional(serverDefault) ? 1 : 0);
        f->edTable->setText("defaults");
        // A foreign key needs an index on the column it refers to; this key provides it for the
        // child table made below, which also copies the column's type.
        f->chPrimKey->setChecked(true);
        f->buOK->click();
    });
    QString tableName;
    EXPECT_TRUE(RunCreateTableWizard(database, tableName, false));
    EXPECT_EQ(TableFact("defaults", "engine"), serverDefault);
    // On the test server that is a transaction-safe engine, so a foreign key to it is possible.
    db.exec(QStringLiteral("CREATE TABLE child (id %1, FOREIGN KEY (id) REFERENCES defaults (field1)) ENGINE=InnoDB")
                .arg(ColumnType("defaults", "field1")));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM information_schema.referential_constraints WHERE constraint_schema = "
                        "DATABASE() AND table_name = 'child'"),
              "1");
}

TEST_F(ColumnDialogServer, CreateAMergeTableOverTwoMyISAMTables)
{
    db.exec("CREATE TABLE m1 (field1 INT) ENGINE=MyISAM");
    db.exec("CREATE TABLE m2 (field1 INT) ENGINE=MyISAM");
    db.exec("INSERT INTO m1 VALUES (1), (2)");
    db.exec("INSERT INTO m2 VALUES (3)");
    QString tableName;
    modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
        f->edTable->setText("merged");
        f->rgTableType->SetItemIndex(0);
        // The server's engines by what it says of transactions.
        EXPECT_GE(f->cbTableType->findText("MyISAM"), 0);
        // The search is for the exact text, so "ISAM" is not found inside "MyISAM". Group 0 lists
        // engines without transactions, which leaves InnoDB out.
        EXPECT_EQ(f->cbTableType->findText("InnoDB"), -1);
        EXPECT_EQ(f->cbTableType->findText("ISAM"), -1);
        EXPECT_EQ(f->cbTableType->findText("Gemini"), -1);
        EXPECT_FALSE(f->edUnionTables->isEnabled());
        Choose(f->cbTableType, "MRG_MyISAM");
        EXPECT_TRUE(f->edUnionTables->isEnabled());
        modaldriver::OnNextModal<TfmValuesEditor>([&](TfmValuesEditor *v) {
            EXPECT_EQ(v->windowTitle(), "Union Tables List");
            for (const char *m : {"m1", "m2"}) {
                v->fmValues->SetEditorText(QString::fromLatin1(m));
                v->fmValues->buAdd->click();
            }
            v->fmButtons->buOK->click();
        });
        f->aUnionTables->trigger();
        EXPECT_EQ(f->edUnionTables->text(), "m1,m2");
        // Changing the group refills the engine list and drops the merge engine, so the union list
        // is disabled. After the switch back the engine is chosen again but the tables are not:
        // m1,m2 has to survive the detour.
        f->rgTableType->SetItemIndex(1);
        EXPECT_GE(f->cbTableType->findText("InnoDB"), 0);
        EXPECT_FALSE(f->edUnionTables->isEnabled());
        f->rgTableType->SetItemIndex(0);
        Choose(f->cbTableType, "MRG_MyISAM");
        // Matches the INT column of the two tables underneath; a merge table must have the same
        // columns as they do.
        Choose(f->cbType, "INTEGER");
        f->buOK->click();
    });
    EXPECT_TRUE(RunCreateTableWizard(database, tableName, false));
    EXPECT_EQ(tableName, "merged");
    EXPECT_EQ(TableFact("merged", "engine"), "MRG_MyISAM");
    // The rows 1 and 2 of m1 and 3 of m2 add up to 6 only if both tables are in the union.
    EXPECT_EQ(db.scalar("SELECT SUM(field1) FROM merged"), "6");
}

TEST_F(ColumnDialogServer, TablePropertiesChangeTheEngineAndClearMinRows)
{
    db.exec("CREATE TABLE p (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB MIN_ROWS=100");
    db.exec("INSERT INTO p VALUES (1, 'one'), (2, 'two')");
    struct Case {
        int preference;
        QString engine;
    };
    // Each case starts from the engine the one before left: InnoDB to Aria, Aria to MyISAM, MyISAM
    // back to InnoDB. The first value is the engine group, which must be set before the engine can
    // be found in the list.
    const Case cases[] = {{0, "Aria"}, {0, "MyISAM"}, {1, "InnoDB"}};
    QString shownEngine = "InnoDB";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.engine.toStdString());
        modaldriver::OnNextModal<TfmAddColumn>([&](TfmAddColumn *f) {
            EXPECT_EQ(f->windowTitle(), "Table 'p' properties");
            EXPECT_TRUE(f->tsTable->isVisible());
            EXPECT_FALSE(f->pcMain->tabBar()->isVisible());
            EXPECT_TRUE(f->buOK->isEnabled());
            EXPECT_EQ(f->cbTableType->currentText(), shownEngine);
            EXPECT_FALSE(f->chTemporary->isEnabled());
            f->rgTableType->SetItemIndex(c.preference);
            Choose(f->cbTableType, c.engine);
            // True in the first case only, as the later ones open on Aria and MyISAM. The minimum
            // is cleared once, and the check after each edit makes sure that no later change
            // brings it back.
            if (shownEngine == "InnoDB") {
                EXPECT_EQ(f->edMinRows->value(), 100);
                f->edMinRows->setValue(0);
            }
            f->buOK->click();
        });
        EXPECT_TRUE(EditTableProperties("p", database));
        EXPECT_EQ(TableFact("p", "engine"), c.engine);
        EXPECT_FALSE(TableFact("p", "create_options").contains("min_rows"))
            << TableFact("p", "create_options").toStdString();
        // A change of engine rebuilds the table, so the two rows are counted after each one.
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM p"), "2");
        shownEngine = c.engine;
    }
}

} // namespace
