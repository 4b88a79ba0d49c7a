/*
 * Exercises the file backend of the password store in two ways. First, one process writes, reads
 * and removes entries while the test changes the file's permissions and contents underneath it.
 * Then four child processes write to one file together: the parent starts the test program again
 * with the child name writeSecrets, a key prefix and a count, and names the file through
 * TIDEWELL_SECRETS_FILE. The parent checks that result by parsing the JSON itself, without going
 * through the store.
 */
#include "platform/secrets/SecretStore.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <vector>

TEST(SecretStore, FileStoreKeepsSecretsPrivate)
{
    SecretStore &store = SecretStore::instance();
    // The steps below tamper with the file directly, so with another backend the test ends here,
    // before it removes anything.
    ASSERT_EQ(store.backend(), SecretStore::Backend::File);
    const QString name = store.fileName();
    QFile::remove(name);

    EXPECT_FALSE(store.read("db/one").has_value());
    // Both quote characters, a backslash and a non-ASCII letter: a value that comes back changed
    // if escaping or UTF-8 encoding goes wrong.
    store.write("db/one", QStringLiteral("pa'ss\"wörd\\"));
    store.write("db/two", QString());
    EXPECT_EQ(store.read("db/one").value(), QStringLiteral("pa'ss\"wörd\\"));
    EXPECT_EQ(store.read("db/two").value(), QString()) << "an empty password is still a stored one";
    // With the owner and user bits masked off, only group and other bits could remain, so mode
    // 0600 leaves nothing.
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
        // The inner scope closes the file, which flushes the broken text before the store reads
        // it.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{not json");
    }
    EXPECT_THROW(store.read("db/two"), ESecretStoreError);
    QFile::remove(name);
}

namespace {
// Writes Count passwords under keys "<prefix>/<n>" into the password file of the environment.
int writeSecretsChild(const QStringList &args)
{
    const QString prefix = args.value(0);
    const int count = args.value(1).toInt();
    try {
        // Each value follows from its key, so the parent can recompute it: prefix w2 with i = 3
        // stores "w221" under "w2/3".
        for (int i = 0; i < count; ++i)
            SecretStore::instance().write(QStringLiteral("%1/%2").arg(prefix).arg(i), prefix + QString::number(i * 7));
    } catch (const ESecretStoreError &e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
TIDEWELL_TEST_CHILD(writeSecrets, writeSecretsChild);
} // namespace

TEST(SecretStore, ProcessesWritingAtOnceLoseNothing)
{
    // The folder does not exist yet: the writers race to create it too.
    const QString folder = tidewell::test::ScratchDir() + QStringLiteral("/concurrent/private");
    const QString file = folder + QStringLiteral("/secrets.json");
    QDir(tidewell::test::ScratchDir() + QStringLiteral("/concurrent")).removeRecursively();
    constexpr int kWriters = 4, kEach = 60;

    std::vector<std::unique_ptr<QProcess>> writers;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TIDEWELL_SECRETS_FILE"), file);
    for (int w = 0; w < kWriters; ++w) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // start returns without waiting for the child to end, so the four writers overlap; the
        // waiting is done in a loop of its own.
        p->start(tidewell::test::TestProgram(),
                 {QStringLiteral("--tidewell-child"), QStringLiteral("writeSecrets"), QStringLiteral("w%1").arg(w),
                  QString::number(kEach)});
        writers.push_back(std::move(p));
    }
    for (auto &p : writers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(f.readAll()).object();
    int missing = 0;
    // A key that is absent reads as an empty string, so lost and wrong values both count as
    // missing.
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kEach; ++i)
            if (stored.value(QStringLiteral("w%1/%2").arg(w).arg(i)).toString() != QStringLiteral("w%1%2").arg(w).arg(i * 7))
                ++missing;
    EXPECT_EQ(missing, 0) << "of " << kWriters * kEach;
    // Exactly 4 * 60 = 240 entries: this also catches stray keys, which the loop above would not
    // see.
    EXPECT_EQ(stored.size(), kWriters * kEach);

    const auto mode = [](const QString &path) {
        struct stat st {};
        // A failed stat gives all bits set, which equals no expected mode, so a missing path fails
        // the check.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : ~0u;
    };
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(tidewell::test::ScratchDir() + QStringLiteral("/concurrent")), 0700u);
    EXPECT_EQ(mode(file), 0600u);
}
