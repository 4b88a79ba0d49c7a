/*
 * These tests save registrations through one repository object and read them back through a fresh
 * one, so what is compared came from storage and not from memory. The settings are checked in the
 * registry under a test key, while passwords are expected in SecretStore, looked up by keys
 * derived from each registration. Further cases cover passwords still lying in the registry, a
 * store that refuses to work, and a password typed at the login prompt. The order matters
 * throughout: a change counts as stored once Save has succeeded, and a new load then confirms it.
 */
#include "tests/model/MySQLFixtures.h"

#include "platform/registry/Registry.h"
#include "platform/secrets/SecretStore.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Test registrations are written below this key and SetUp deletes it, so it must not be pointed at
// a key holding real settings.
const QString kKey = QStringLiteral("\\Software\\TidewellTest\\MyRepository");

class MyRepositoryTest : public ::testing::Test
{
protected:
    // Runs before each TEST_F, so registrations left by an earlier test are not loaded by the
    // next. It clears the registry key and does not touch the secret store.
    void SetUp() override
    {
        Registry reg;
        reg.deleteKey(kKey);
    }

    // Prefixes most texts with the tag, so values mixed up between two registrations show: "shop"
    // gives the host "shop.example" and the password "shop pass'word".
    static void Fill(TMyDatabase *db, const QString &tag)
    {
        db->SetAlias(tag + QStringLiteral(" alias"));
        db->SetName(tag + QStringLiteral("_db"));
        db->SetHost(tag + QStringLiteral(".example"));
        db->SetPort(QStringLiteral("3307"));
        db->SetLogin(tag + QStringLiteral("_user"));
        // The fragment "pass'word" is what the round-trip test later searches for in the registry
        // values, so change both together.
        db->SetPassword(tag + QStringLiteral(" pass'word"));
        db->SetCharset(etCp1251);
        db->SetSSL(true);
        db->SetInteractive(true);
        db->AutoCommit = true;
        db->UseQuotes = false;
        db->SSHEnabled = true;
        db->SSHLogin = tag + QStringLiteral("_ssh");
        db->SSHPassword = tag + QStringLiteral(" ssh secret");
        db->SSHRemoteHost = tag + QStringLiteral(".gate");
        db->SSHRemotePort = 2200;
        db->SSHForwardHost = QStringLiteral("10.0.0.9");
        db->MetaDir = tag + QStringLiteral("/meta");
        db->ToDoItems()->AddItem(QStringLiteral("Add an index"), QStringLiteral("orders"), QStringLiteral("ann"),
                                 QStringLiteral("Speed"), 2);
    }

    // Compares the settings through their getters and fields. Compress and KeepAlive are included
    // although Fill leaves them alone. For the to-do list the number of items is compared, not
    // their texts.
    static void ExpectSame(const TMyDatabase *a, const TMyDatabase *b)
    {
        EXPECT_EQ(a->Alias(), b->Alias());
        EXPECT_EQ(a->GetName(), b->GetName());
        EXPECT_EQ(a->GetHost(), b->GetHost());
        EXPECT_EQ(a->GetPort(), b->GetPort());
        EXPECT_EQ(a->GetLogin(), b->GetLogin());
        EXPECT_EQ(a->GetPassword(), b->GetPassword());
        EXPECT_EQ(a->GetCharset(), b->GetCharset());
        EXPECT_EQ(a->GetSSL(), b->GetSSL());
        EXPECT_EQ(a->GetCompress(), b->GetCompress());
        EXPECT_EQ(a->GetInteractive(), b->GetInteractive());
        EXPECT_EQ(a->Connection().ClientFlags(), b->Connection().ClientFlags());
        EXPECT_EQ(a->AutoCommit, b->AutoCommit);
        EXPECT_EQ(a->UseQuotes, b->UseQuotes);
        EXPECT_EQ(a->KeepAlive, b->KeepAlive);
        EXPECT_EQ(a->SSHEnabled, b->SSHEnabled);
        EXPECT_EQ(a->SSHLogin, b->SSHLogin);
        EXPECT_EQ(a->SSHPassword, b->SSHPassword);
        EXPECT_EQ(a->SSHRemoteHost, b->SSHRemoteHost);
        EXPECT_EQ(a->SSHRemotePort, b->SSHRemotePort);
        EXPECT_EQ(a->SSHForwardHost, b->SSHForwardHost);
        EXPECT_EQ(a->MetaDir, b->MetaDir);
        EXPECT_EQ(a->ToDoItems()->Count(), b->ToDoItems()->Count());
    }

    static std::unique_ptr<TMyRepository> Loaded()
    {
        auto repository = std::make_unique<TMyRepository>();
        repository->SetKey(kKey);
        // EXPECT and not ASSERT, because ASSERT macros return without a value and cannot be used
        // in a function that returns a pointer.
        EXPECT_TRUE(repository->Load()) << repository->LastError().toStdString();
        return repository;
    }
};

} // namespace

TEST_F(MyRepositoryTest, RegistrationsRoundTripWithPasswordsInTheSecretStoreOnly)
{
    TMyRepository saved;
    saved.SetKey(kKey);
    saved.Databases()->Encrypted = true;
    Fill(saved.AddDatabase(), QStringLiteral("shop"));
    Fill(saved.AddDatabase(), QStringLiteral("stock"));
    // Makes the second registration differ from the first in two flags, so a load that gives both
    // items the same values is noticed.
    saved.Databases()->GetItem(1)->KeepAlive = false;
    saved.Databases()->GetItem(1)->SetSSL(false);
    ASSERT_TRUE(saved.Save()) << saved.LastError().toStdString();

    Registry reg;
    ASSERT_TRUE(reg.openKey(kKey, false));
    EXPECT_EQ(reg.getKeyNames(), QStringList{"Databases"}) << "only the registrations are stored";
    EXPECT_TRUE(reg.getValueNames().isEmpty());
    ASSERT_TRUE(reg.openKey(kKey + QStringLiteral("\\Databases"), false));
    EXPECT_EQ(reg.readString("Encrypted"), "True");
    ASSERT_TRUE(reg.openKey(kKey + QStringLiteral("\\Databases\\Item0"), false));
    // Encrypted is on here, yet the passwords must be absent from the registry altogether, not
    // merely scrambled.
    EXPECT_FALSE(reg.valueExists("Password"));
    EXPECT_FALSE(reg.valueExists("SSHPassword"));
    // Looks for the password under any value name. A value that yields no string counts as empty
    // text, which cannot contain the fragment.
    for (const QString &value : reg.getValueNames())
        EXPECT_FALSE(reg.tryReadString(value).value_or(QString()).contains(QLatin1String("pass'word"))) << value.toStdString();
    EXPECT_EQ(reg.readString("Port"), "3307");
    EXPECT_EQ(reg.readString("Charset"), "etCp1251");
    EXPECT_EQ(reg.readString("SSL"), "True");
    EXPECT_EQ(reg.readString("UseQuotes"), "False");
    EXPECT_EQ(reg.getDataType("SSHRemotePort"), RegDataType::Integer);
    EXPECT_EQ(reg.readInteger("SSHRemotePort"), 2200);

    const TMyDatabase *shop = saved.Databases()->GetItem(0);
    // The store lookups below are built from this registration, so the test stops here if Save
    // gave it no key.
    ASSERT_FALSE(shop->SecretKey.isEmpty());
    // With a shared key, the password of one registration would overwrite that of the other.
    EXPECT_NE(shop->SecretKey, saved.Databases()->GetItem(1)->SecretKey);
    EXPECT_EQ(SecretStore::instance().read(TMyRepository::PasswordKey(shop)), shop->GetPassword());
    EXPECT_EQ(SecretStore::instance().read(TMyRepository::SSHPasswordKey(shop)), shop->SSHPassword);

    auto loaded = Loaded();
    ASSERT_EQ(loaded->Databases()->Count(), 2);
    EXPECT_TRUE(loaded->Databases()->Encrypted);
    for (int i = 0; i < 2; ++i) {
        const TMyDatabase *db = loaded->Databases()->GetItem(i);
        ExpectSame(saved.Databases()->GetItem(i), db);
        // Filling the fields during a load must not count as an edit by the user.
        EXPECT_FALSE(db->IsModified()) << i;
    }

    // The password follows a renamed registration; a deleted one takes its passwords along.
    TMyDatabase *renamed = loaded->Databases()->GetItem(1);
    renamed->SetAlias(QStringLiteral("stock renamed"));
    // The store key is taken while item 0 still exists, since it is computed from the
    // registration.
    const QString gone = TMyRepository::PasswordKey(loaded->Databases()->GetItem(0));
    // Deleting item 0 moves "stock" from index 1 to index 0, where the next load expects it.
    loaded->Databases()->Delete(0);
    ASSERT_TRUE(loaded->Save());
    EXPECT_FALSE(SecretStore::instance().read(gone).has_value());
    auto again = Loaded();
    ASSERT_EQ(again->Databases()->Count(), 1);
    EXPECT_EQ(again->Databases()->GetItem(0)->Alias(), QStringLiteral("stock renamed"));
    EXPECT_EQ(again->Databases()->GetItem(0)->GetPassword(), QStringLiteral("stock pass'word"));
    EXPECT_EQ(again->Databases()->GetItem(0)->SSHPassword, QStringLiteral("stock ssh secret"));

    // A cleared password is removed from the store.
    again->Databases()->GetItem(0)->SetPassword(QString());
    ASSERT_TRUE(again->Save());
    EXPECT_FALSE(SecretStore::instance().read(TMyRepository::PasswordKey(again->Databases()->GetItem(0))).has_value());
    EXPECT_TRUE(Loaded()->Databases()->GetItem(0)->GetPassword().isEmpty());
}

TEST_F(MyRepositoryTest, PasswordsOfAnOlderRegistryMoveToTheSecretStore)
{
    const QString plain = QStringLiteral("Old pass'word 1~");
    // If scrambling changed nothing, the two passes below would test the same data. Applying it
    // twice must restore the text, so one function serves both directions.
    ASSERT_NE(ScramblePassword(plain), plain);
    EXPECT_EQ(ScramblePassword(ScramblePassword(plain)), plain);

    for (const bool encrypted : {true, false}) {
        SCOPED_TRACE(encrypted ? "scrambled" : "in clear");
        Registry reg;
        // The second pass would otherwise start with the entries saved by the first.
        reg.deleteKey(kKey);
        ASSERT_TRUE(reg.openKey(kKey + QStringLiteral("\\Databases"), true));
        reg.writeString(QStringLiteral("Encrypted"), encrypted ? QStringLiteral("True") : QStringLiteral("False"));
        // Item1 before Item0 on purpose, and a registration without passwords between them.
        for (const QString &item : {QStringLiteral("Item1"), QStringLiteral("Item0"), QStringLiteral("Item2")}) {
            ASSERT_TRUE(reg.openKey(kKey + QStringLiteral("\\Databases\\") + item, true));
            reg.writeString(QStringLiteral("Alias"), item);
            if (item == QLatin1String("Item1"))
                continue;
            // Each item gets its own password, so one assigned to the wrong item shows: Item0 has
            // "Item0Old pass'word 1~", and its SSH password adds "ssh" to that.
            const QString password = item + plain;
            reg.writeString(QStringLiteral("Password"), encrypted ? ScramblePassword(password) : password);
            reg.writeString(QStringLiteral("SSHPassword"), encrypted ? ScramblePassword(password + "ssh") : password + "ssh");
        }

        auto loaded = Loaded();
        ASSERT_EQ(loaded->Databases()->Count(), 3);
        const TMyDatabase *first = loaded->Databases()->GetItem(0);
        // Item0 was written after Item1 but must load first, so the order of writing does not
        // decide the index.
        EXPECT_EQ(first->Alias(), QStringLiteral("Item0"));
        EXPECT_EQ(first->GetPassword(), QStringLiteral("Item0") + plain);
        EXPECT_EQ(first->SSHPassword, QStringLiteral("Item0") + plain + "ssh");
        EXPECT_FALSE(first->IsModified());
        EXPECT_TRUE(loaded->Databases()->GetItem(1)->GetPassword().isEmpty());
        EXPECT_EQ(loaded->Databases()->GetItem(2)->GetPassword(), QStringLiteral("Item2") + plain);

        // The registration just reported no changes, so Save must move the passwords even for
        // unmodified items.
        ASSERT_TRUE(loaded->Save()) << loaded->LastError().toStdString();
        for (const QString &item : {QStringLiteral("Item0"), QStringLiteral("Item2")}) {
            ASSERT_TRUE(reg.openKey(kKey + QStringLiteral("\\Databases\\") + item, false));
            EXPECT_FALSE(reg.valueExists("Password")) << item.toStdString();
            EXPECT_FALSE(reg.valueExists("SSHPassword")) << item.toStdString();
        }
        EXPECT_EQ(SecretStore::instance().read(TMyRepository::PasswordKey(first)), QStringLiteral("Item0") + plain);

        auto again = Loaded();
        // The registry no longer holds these passwords, so this load has to find them in the
        // store.
        EXPECT_EQ(again->Databases()->GetItem(0)->GetPassword(), QStringLiteral("Item0") + plain);
        EXPECT_EQ(again->Databases()->GetItem(2)->SSHPassword, QStringLiteral("Item2") + plain + "ssh");
    }
}

TEST_F(MyRepositoryTest, RefusingSecretStoreKeepsTheRegistryAsItWas)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(kKey + QStringLiteral("\\Databases\\Item0"), true));
    reg.writeString(QStringLiteral("Alias"), QStringLiteral("old"));
    reg.writeString(QStringLiteral("Password"), QStringLiteral("kept"));
    auto loaded = Loaded();
    ASSERT_EQ(loaded->Databases()->Count(), 1);

    // A password file that others can read is refused rather than trusted or written.
    const QString file = SecretStore::instance().fileName();
    // Writing an entry first makes sure the file exists before its permissions are read and
    // changed.
    SecretStore::instance().write(QStringLiteral("probe"), QStringLiteral("x"));
    QFile f(file);
    const QFileDevice::Permissions own = f.permissions();
    ASSERT_TRUE(f.setPermissions(own | QFileDevice::ReadOther));
    EXPECT_FALSE(loaded->Save());
    EXPECT_TRUE(loaded->LastError().contains(file)) << loaded->LastError().toStdString();
    // Restored before the retry, which needs a working store, as do the tests that follow.
    ASSERT_TRUE(f.setPermissions(own));

    ASSERT_TRUE(reg.openKey(kKey + QStringLiteral("\\Databases\\Item0"), false));
    // After the failed Save this value is still the stored copy of the password; removing it early
    // would lose the password.
    EXPECT_EQ(reg.readString("Password"), "kept");
    // The same object is saved again, so a failed Save must leave it able to finish the move
    // later.
    ASSERT_TRUE(loaded->Save()) << loaded->LastError().toStdString();
    EXPECT_EQ(Loaded()->Databases()->GetItem(0)->GetPassword(), QStringLiteral("kept"));
}

TEST(MyRepositoryWords, CompletionListsHoldOnlyWords)
{
    TMyRepository repository;
    // Accepts "LOAD_FILE"; rejects an empty entry, lower case, spaces, and a leading digit or
    // underscore.
    const QRegularExpression word(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    for (const TStringList *list : {&repository.FunctionNames(), &repository.KeyWords()})
        for (const QString &entry : list->List())
            EXPECT_TRUE(word.match(entry).hasMatch()) << entry.toStdString();
    // The count and the last entry reveal a list cut short, so adding or removing a function name
    // means updating them here.
    EXPECT_EQ(repository.FunctionNames().Count(), 136);
    EXPECT_EQ(repository.FunctionNames().List().last(), QStringLiteral("LOAD_FILE"));
}

// A registration with "Login prompt before connection" and no password: the password typed at
// the prompt serves the connection (and a connection made again in this run, without asking
// again) but never reaches the registration or the password store, across a save and a restart.
// A password typed into the registration's own field is stored as before.
TEST_F(MyRepositoryTest, APasswordTypedAtTheLoginPromptIsNeverStored)
{
    tidewell::test::TestDatabase server;
    const QString typed = tidewell::test::Server().password;
    // An empty password could not be told apart from the registration's own empty one, and the
    // checks below would prove nothing.
    ASSERT_FALSE(typed.isEmpty());
    TMyRepository saved;
    saved.SetKey(kKey);
    TMyDatabase *db = saved.AddDatabase();
    db->SetAlias(QStringLiteral("prompted"));
    ConfigureRegistration(db, server.name());
    // Cleared after ConfigureRegistration, so that no password set there remains and the prompt
    // has to supply it.
    db->SetPassword(QString());
    db->SetLoginPrompt(true);
    ASSERT_TRUE(saved.Save()) << saved.LastError().toStdString();
    int asked = 0;
    {
        // Stands in for the user: it counts the questions, fills in the password and leaves the
        // other two arguments as they are.
        LoginDialogScope dialog([&](const QString &, QString &, QString &password) {
            ++asked;
            password = typed;
            return true;
        });
        ASSERT_TRUE(db->Connect());
        // Made again (as after the server ended the session): the typed password, no question.
        db->Connection().Disconnect();
        EXPECT_TRUE(db->Connection().Connect());
    }
    // Two connections were made, so a count of 1 shows that the second reused the typed password.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(db->GetConnected());
    EXPECT_EQ(db->GetPassword(), QString());
    // The typed password is kept apart from the registration's own, which stays empty.
    EXPECT_EQ(db->ConnectPassword(), typed);
    // Saved while the typed password is still in use, the moment at which it could leak into
    // storage.
    ASSERT_TRUE(saved.Save()) << saved.LastError().toStdString();
    db->Disconnect();

    EXPECT_FALSE(SecretStore::instance().read(TMyRepository::PasswordKey(db)).has_value());
    QFile store(SecretStore::instance().fileName());
    // Searches the raw file, so the password would be found under any entry name. If the file
    // cannot be opened, there is nothing to search.
    if (store.open(QIODevice::ReadOnly))
        EXPECT_FALSE(store.readAll().contains(typed.toUtf8()));
    auto loaded = Loaded();
    ASSERT_EQ(loaded->Databases()->Count(), 1);
    EXPECT_EQ(loaded->Databases()->GetItem(0)->GetPassword(), QString());
    // The prompt setting itself must survive, so that the next run asks again.
    EXPECT_TRUE(loaded->Databases()->GetItem(0)->GetLoginPrompt());

    // Typed into the registration: the user's choice to keep it.
    TMyDatabase *kept = loaded->Databases()->GetItem(0);
    // The login prompt is still switched on here, and it must not keep a deliberately entered
    // password from being stored.
    kept->SetPassword(typed);
    ASSERT_TRUE(loaded->Save());
    EXPECT_EQ(SecretStore::instance().read(TMyRepository::PasswordKey(kept)), typed);
}
