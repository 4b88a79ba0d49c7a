#include "platform/secrets/SecretStore.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(SecretStore, FileStoreKeepsSecretsPrivate)
{
    SecretStore &store = SecretStore::instance();
    ASSERT_EQ(store.backend(), SecretStore::Backend::File);
    const QString name = store.fileName();
    QFile::remove(name);

    EXPECT_FALSE(store.read("db/one").has_value());
    store.write("db/one", QStringLiteral("pa'ss\"wörd\\"));
    store.write("db/two", QString());
    EXPECT_EQ(store.read("db/one").value(), QStringLiteral("pa'ss\"wörd\\"));
    EXPECT_EQ(store.read("db/two").value(), QString()) << "an empty password is still a stored one";
    EXPECT_EQ(QFile(name).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());

    store.remove("db/one");
    EXPECT_FALSE(store.read("db/one").has_value());
    EXPECT_TRUE(store.read("db/two").has_value());

    // A file others can read is refused, not trusted or silently fixed.
    QFile(name).setPermissions(QFile(name).permissions() | QFileDevice::ReadOther);
    EXPECT_THROW(store.read("db/two"), ESecretStoreError);
    EXPECT_THROW(store.write("db/three", "x"), ESecretStoreError);
    QFile(name).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(store.read("db/two").has_value());

    // A damaged file is reported.
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{not json");
    }
    EXPECT_THROW(store.read("db/two"), ESecretStoreError);
    QFile::remove(name);
}
