// The Create Database wizard: its step rule, its presets and a database created on the test server.
#include "editors/wizards/CreateDBF.h"

#include "kit/SoExpertTree.h"
#include "model/MySQLRepository.h"
#include "shell/GlobalDm.h"
#include "tests/editors/EditorDialogFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace {

// Each test starts and ends with cleared settings, since the wizard reads its presets from them
// and stores the recent hosts there. The database object is held here rather than in Run, so a
// test can still look at it after the dialog has closed.
class CreateDBTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a server the test fails here and its body does not run.
        ASSERT_TRUE(tidewell::test::HaveServer());
        shellfixtures::ClearProductKey();
    }
    void TearDown() override
    {
        // The module goes before the key is cleared, so no global module is alive when the
        // settings go.
        module.reset();
        shellfixtures::ClearProductKey();
    }
    // Reads the stored list afresh, so a check sees what was saved and not what a form shows.
    static QStringList Hosts()
    {
        QStringList hosts;
        LoadMRUList(hosts, QLatin1String(MRU_HOSTS_KEY));
        return hosts;
    }
    static void SetHosts(const QStringList &Hosts)
    {
        QStringList list;
        // Each added host goes to the front, so the list is added from its end: "mru-two", then
        // "mru-one", gives mru-one, mru-two. An empty list adds nothing and leaves stored hosts as
        // they are, so clear the key first.
        for (auto it = Hosts.rbegin(); it != Hosts.rend(); ++it)
            AddToMRUList(list, *it, QLatin1String(MRU_HOSTS_KEY));
    }
    // Runs the wizard, handing it to Act, on a fresh database object.
    bool Run(const std::function<void(TfmCreateDB *)> &Act, bool &Register)
    {
        created.reset(CreateMetaObject<TMyDatabase>());
        // CreateDatabaseWizard blocks while its dialog is open, so Act runs inside that call and
        // its form pointer must not be kept afterwards.
        return modaldriver::WhileModal<TfmCreateDB>(Act, [&] { return CreateDatabaseWizard(created.get(), Register); });
    }
    static void TypeAccount(TfmCreateDB *Form, const QString &Name)
    {
        const tidewell::test::ServerSettings s = tidewell::test::Server();
        Form->edDBName->setText(Name);
        Form->cbHost->setEditText(s.host);
        Form->edPort->setText(QString::number(s.port));
        Form->edLogin->setText(s.user);
        Form->edPassword->setText(s.password);
    }
    static bool DatabaseExists(const QString &Name)
    {
        // The name is compared as a string here, so single quotes are doubled and a backtick stays
        // as it is, unlike in a CREATE DATABASE statement.
        tidewell::test::TestDatabase probe;
        return probe.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'")
                                .arg(QString(Name).replace(QLatin1Char('\''), QStringLiteral("''")))) ==
               QStringLiteral("1");
    }

    shellfixtures::SettingsScope settingsScope;
    tidewell::test::TestDatabase db;
    std::unique_ptr<TdmGlobal> module;
    TItemPtr<TMyDatabase> created;
};

TEST_F(CreateDBTest, BlankTextsHoldTheStepsAndCreate)
{
    created.reset(CreateMetaObject<TMyDatabase>());
    created->SetName(QStringLiteral("new_db"));
    created->SetHost(QStringLiteral("localhost"));
    created->SetPort(QStringLiteral("3306"));
    created->SetLogin(QStringLiteral("root"));
    TfmCreateDB form;
    // Database is set before Create, which fills the boxes from it. The form is shown without a
    // modal loop, so the test can click and check in turn.
    form.Database = created.get();
    form.Create();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.edDBName->text(), QStringLiteral("new_db"));
    EXPECT_TRUE(form.buFinish->isEnabled());
    EXPECT_EQ(form.buFinish->text(), QStringLiteral("C&reate"));
    EXPECT_TRUE(form.mmRes->isReadOnly());
    EXPECT_EQ(form.mmRes->lineWrapMode(), QPlainTextEdit::NoWrap);

    const auto setText = [&form](int Field, const QString &Text) {
        switch (Field) {
        case 0: form.edDBName->setText(Text); break;
        case 1: form.cbHost->setEditText(Text); break;
        case 2: form.edPort->setText(Text); break;
        default: form.edLogin->setText(Text); break;
        }
    };
    // The order matches the field numbers of setText, so kept.at(field) puts back the text just
    // blanked.
    const QStringList kept{"new_db", "localhost", "3306", "root"};
    // Each pass goes blank, Next refused at step 0, refilled, Next to step 1, blank, Back refused,
    // refilled, Back to step 0. The next field therefore starts from the same place with all boxes
    // filled.
    for (int field = 0; field < 4; ++field) {
        SCOPED_TRACE(field);
        setText(field, QString());
        EXPECT_FALSE(form.buFinish->isEnabled());
        form.buNext->click();
        EXPECT_EQ(form.ExpertTree->ItemIndex(), 0);
        setText(field, kept.at(field));
        form.buNext->click();
        ASSERT_EQ(form.ExpertTree->ItemIndex(), 1);
        EXPECT_EQ(form.pcWizard->currentWidget(), form.tsCreateDB);
        // Back is held the same way.
        setText(field, QString());
        form.buBack->click();
        EXPECT_EQ(form.ExpertTree->ItemIndex(), 1);
        setText(field, kept.at(field));
        form.buBack->click();
        ASSERT_EQ(form.ExpertTree->ItemIndex(), 0);
    }
    // A space is a text: only an empty box holds the wizard; the password may be empty.
    form.edPassword->clear();
    form.edDBName->setText(QStringLiteral("a b"));
    // Entering the second step both writes the statement and puts the name into the database
    // object.
    form.buNext->click();
    EXPECT_EQ(form.mmRes->toPlainText(), QStringLiteral("CREATE DATABASE `a b`;"));
    EXPECT_EQ(created->GetName(), QStringLiteral("a b"));

    // An empty port box becomes the default port when it is left.
    form.edPort->clear();
    // Sent straight to the box, so the check does not depend on the window system giving it real
    // focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(form.edPort, &out);
    EXPECT_EQ(form.edPort->text(), QStringLiteral("3306"));
}

TEST_F(CreateDBTest, PresetsFollowTheCurrentDatabaseAndTheRecentHosts)
{
    const tidewell::test::ServerSettings s = tidewell::test::Server();
    // The presets have an order of precedence: the current database's account, then the first
    // recent host, then localhost. In the last case "mru-one" is stored but the server's host must
    // win.
    const struct {
        bool current;
        QStringList mru;
        QString host, port, login;
    } cases[] = {
        {false, {}, "localhost", "3306", "root"},
        {false, {"mru-one", "mru-two"}, "mru-one", "3306", "root"},
        {true, {"mru-one"}, s.host, QString::number(s.port), s.user},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        // Needed in each pass, because SetHosts with an empty list would leave the hosts of an
        // earlier one.
        shellfixtures::ClearProductKey();
        SetHosts(c.mru);
        // Without a module there is no current database, as the first two cases need.
        module.reset();
        if (c.current) {
            module = std::make_unique<TdmGlobal>();
            TMyDatabase *current = module->Repository->AddDatabase();
            current->SetAlias(QStringLiteral("current"));
            ConfigureRegistration(current, db.name());
            ASSERT_TRUE(current->Connect());
            module->SetCurrentDatabase(current);
        }
        bool registerAfter = false;
        QStringList shown;
        const bool result = Run(
            [&](TfmCreateDB *Form) {
                // The texts are copied out while the form exists and compared after the wizard has
                // returned.
                shown << Form->edDBName->text() << Form->cbHost->currentText() << Form->edPort->text()
                      << Form->edLogin->text();
                EXPECT_EQ(Form->cbHost->count(), c.mru.size());
                Form->buFirst->click();
            },
            registerAfter);
        EXPECT_FALSE(result);
        EXPECT_EQ(shown, (QStringList{"new_db", c.host, c.port, c.login}));
        EXPECT_EQ(Hosts(), c.mru) << "Cancel leaves the recent hosts";
        // The module was made in this pass with a single database, so item 0 is the one connected
        // above.
        if (c.current)
            module->Repository->Databases()->GetItem(0)->Disconnect();
    }
}

TEST_F(CreateDBTest, CreatesANameWithBacktickAndBlankAndKeepsTheHost)
{
    SetHosts({QStringLiteral("elsewhere")});
    // Holds a backtick and a blank: inside the quoted name the backtick must be doubled, so _n`ew
    // x becomes _n``ew x, while the server stores it with one.
    const QString name = db.name() + QStringLiteral("_n`ew x");
    bool registerAfter = false;
    QString statement;
    const bool result = Run(
        [&](TfmCreateDB *Form) {
            TypeAccount(Form, name);
            Form->buNext->click();
            statement = Form->mmRes->toPlainText();
            Form->buFinish->click();
        },
        registerAfter);
    EXPECT_TRUE(result);
    EXPECT_TRUE(registerAfter);
    EXPECT_EQ(statement, QStringLiteral("CREATE DATABASE `%1_n``ew x`;").arg(db.name()));
    EXPECT_TRUE(DatabaseExists(name));
    // The host just used goes to the front and the older one stays behind it.
    EXPECT_EQ(Hosts(), (QStringList{tidewell::test::Server().host, "elsewhere"}));
    // This database is separate from the one db stands for, so the test drops it itself.
    db.exec(QStringLiteral("DROP DATABASE `%1_n``ew x`").arg(db.name()));
}

TEST_F(CreateDBTest, AnExistingNameShowsTheServersTextAndChangesNothing)
{
    SetHosts({QStringLiteral("elsewhere")});
    // Starts as true, so the false below must come from the unchecked box, even though the
    // creation failed.
    bool registerAfter = true;
    // Made before the run, so it is in place when the server's error is shown.
    MessageBoxes boxes;
    const bool result = Run(
        [&](TfmCreateDB *Form) {
            TypeAccount(Form, db.name());
            Form->cbRegister->setChecked(false);
            // Finish is pressed on the first step, so creating does not depend on having seen the
            // statement.
            Form->buFinish->click();
        },
        registerAfter);
    EXPECT_FALSE(result);
    EXPECT_FALSE(registerAfter);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.first().contains(QStringLiteral("database exists"))) << boxes.texts.first().toStdString();
    EXPECT_EQ(Hosts(), QStringList{"elsewhere"});
    EXPECT_FALSE(created->IsModified()) << "the failed change is reverted";
}

TEST_F(CreateDBTest, NoDatabaseObjectIsFalseAtOnce)
{
    bool registerAfter = true;
    EXPECT_FALSE(CreateDatabaseWizard(nullptr, registerAfter));
    // The flag keeps the caller's value when there is no database object, unlike in a run that
    // opens the dialog.
    EXPECT_TRUE(registerAfter);
}

} // namespace
