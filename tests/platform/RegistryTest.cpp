#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>

TEST(Registry, KeysValuesAndOrder)
{
    Registry reg;
    ASSERT_FALSE(reg.openKey("\\Software\\RegTest\\A", false));
    ASSERT_TRUE(reg.openKey("\\Software\\RegTest\\A", true));
    EXPECT_EQ(reg.currentPath(), "\\Software\\RegTest\\A");
    reg.writeInteger("dword", -7);
    reg.writeString("text", QStringLiteral("Zoë\nline"));
    reg.writeBinaryData("bin", QByteArray("\0\1\2", 3));
    reg.writeString("", "default");
    EXPECT_EQ(reg.readInteger("DWORD"), -7) << "value names ignore letter case";
    EXPECT_EQ(reg.readString("text"), QStringLiteral("Zoë\nline"));
    EXPECT_EQ(reg.readBinaryData("bin"), QByteArray("\0\1\2", 3));
    EXPECT_EQ(reg.readString(""), "default");
    EXPECT_EQ(reg.getDataType("dword"), RegDataType::Integer);
    EXPECT_EQ(reg.getDataType("text"), RegDataType::String);
    EXPECT_EQ(reg.getDataType("bin"), RegDataType::Binary);
    EXPECT_THROW(reg.readInteger("text"), ERegistryException);
    EXPECT_THROW(reg.readString("missing"), ERegistryException);
    EXPECT_EQ(reg.getValueNames(), (QStringList{"", "bin", "dword", "text"}));

    // Relative paths start at the current key.
    ASSERT_TRUE(reg.openKey("Child\\Grand", true));
    EXPECT_EQ(reg.currentPath(), "\\Software\\RegTest\\A\\Child\\Grand");
    reg.writeInteger("x", 1);

    ASSERT_TRUE(reg.openKey("\\Software\\RegTest", false));
    for (const char *n : {"b", "Item10", "Item2", "a"})
        ASSERT_TRUE(reg.createKey(n));
    // "a" is the existing key "A"; names come in case-blind name order.
    EXPECT_EQ(reg.getKeyNames(), (QStringList{"A", "b", "Item10", "Item2"}));
    EXPECT_TRUE(reg.keyExists("\\SOFTWARE\\regtest\\a\\child")) << "key names ignore letter case";

    ASSERT_TRUE(reg.deleteKey("\\Software\\RegTest\\A"));
    EXPECT_FALSE(reg.keyExists("\\Software\\RegTest\\A\\Child\\Grand"));
    EXPECT_FALSE(reg.keyExists("\\Software\\RegTest\\A"));
    EXPECT_TRUE(reg.deleteValue("missing") == false);
}

TEST(Registry, AMovedKeyTakesEverythingBelowIt)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey("\\Software\\RegMove\\Old\\Tables\\t1", true));
    reg.writeInteger("IsActive", 1);
    ASSERT_TRUE(reg.openKey("\\Software\\RegMove\\Old", false));
    reg.writeString("note", "kept");
    ASSERT_TRUE(reg.openKey("\\Software\\RegMove\\New\\Stale", true));

    // A key already at the destination is replaced, not merged.
    ASSERT_TRUE(reg.moveKey("\\Software\\RegMove\\Old", "\\Software\\RegMove\\New"));
    EXPECT_FALSE(reg.keyExists("\\Software\\RegMove\\Old"));
    EXPECT_FALSE(reg.keyExists("\\Software\\RegMove\\New\\Stale"));
    ASSERT_TRUE(reg.openKey("\\Software\\RegMove\\New\\Tables\\t1", false));
    EXPECT_EQ(reg.readInteger("IsActive"), 1);
    ASSERT_TRUE(reg.openKey("\\Software\\RegMove\\New", false));
    EXPECT_EQ(reg.readString("note"), "kept");

    // A change of letter case only renames; a new parent is made where missing.
    ASSERT_TRUE(reg.moveKey("\\Software\\RegMove\\New", "\\Software\\RegMove\\NEW"));
    ASSERT_TRUE(reg.openKey("\\Software\\RegMove", false));
    EXPECT_EQ(reg.getKeyNames(), QStringList{"NEW"});
    ASSERT_TRUE(reg.moveKey("\\Software\\RegMove\\NEW", "\\Software\\RegMove\\Other\\Deep"));
    EXPECT_TRUE(reg.keyExists("\\Software\\RegMove\\Other\\Deep\\Tables\\t1"));

    // Refused: a missing key, a root, a destination below the key itself.
    EXPECT_FALSE(reg.moveKey("\\Software\\RegMove\\Missing", "\\Software\\RegMove\\X"));
    EXPECT_FALSE(reg.moveKey("\\", "\\Software\\RegMove\\X"));
    EXPECT_FALSE(reg.moveKey("\\Software\\RegMove\\Other", "\\Software\\RegMove\\Other\\Deep\\Inner"));
    EXPECT_TRUE(reg.keyExists("\\Software\\RegMove\\Other\\Deep\\Tables\\t1")) << "a refused move changes nothing";
    ASSERT_TRUE(reg.deleteKey("\\Software\\RegMove"));
}

TEST(Registry, RootsAreSeparateAndKeyNamesAreLimited)
{
    Registry user(HKEY_CURRENT_USER), classes(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(classes.openKey("\\.sqltest", true));
    classes.writeString("", "Tidewell.Script");
    EXPECT_FALSE(user.keyExists("\\.sqltest"));
    EXPECT_FALSE(user.openKey(QStringLiteral("\\Software\\") + QString(256, QLatin1Char('x')), true));
    EXPECT_TRUE(user.openKey(QStringLiteral("\\Software\\") + QString(255, QLatin1Char('x')), true));
    Registry none;
    EXPECT_THROW(none.writeString("v", "no key open"), ERegistryException);
}

namespace {
int writerChild(const QStringList &args)
{
    Registry reg;
    if (!reg.openKey(QStringLiteral("\\Software\\Concurrent\\") + args.value(0), true))
        return 2;
    for (int i = 0; i < 1000; ++i)
        reg.writeInteger(QStringLiteral("v%1").arg(i), i);
    return 0;
}
TIDEWELL_TEST_CHILD(registry_writer, writerChild);
} // namespace

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing)
{
    QProcess a, b;
    for (auto [p, name] : {std::pair{&a, "one"}, std::pair{&b, "two"}})
        p->start(tidewell::test::TestProgram(), {"--tidewell-child", "registry_writer", name});
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

    for (const char *name : {"one", "two"}) {
        Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Concurrent\\") + name, false));
        const QStringList values = reg.getValueNames();
        ASSERT_EQ(values.size(), 1000) << name;
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(reg.readInteger(QStringLiteral("v%1").arg(i)), i);
    }
}

namespace {
constexpr int kCrashBlock = 64 * 1024;

// Writes to the store named by its argument until it is killed: values of 64 KB, each one byte
// repeated, and keys made and deleted. Each write is a line on standard output.
int crashWriterChild(const QStringList &args)
{
    qputenv("TIDEWELL_REGISTRY", args.value(0).toLocal8Bit());
    Registry reg;
    if (!reg.openKey(QStringLiteral("\\Software\\Crash"), true))
        return 2;
    for (int i = 0;; ++i) {
        reg.writeBinaryData(QStringLiteral("v%1").arg(i % 32), QByteArray(kCrashBlock, char(i % 251)));
        Registry keys;
        const QString key = QStringLiteral("\\Software\\Crash\\k%1").arg(i % 8);
        if (i % 2)
            keys.openKey(key, true);
        else
            keys.deleteKey(key);
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}
TIDEWELL_TEST_CHILD(registry_crash_writer, crashWriterChild);

// Opens the store and reads every value the writer left: each whole, one byte repeated.
int crashReaderChild(const QStringList &args)
{
    qputenv("TIDEWELL_REGISTRY", args.value(0).toLocal8Bit());
    try {
        Registry reg;
        if (!reg.openKey(QStringLiteral("\\Software\\Crash"), true))
            return 2;
        for (const QString &name : reg.getValueNames()) {
            const QByteArray value = reg.readBinaryData(name);
            if (value.size() != kCrashBlock || value.count(value.at(0)) != value.size()) {
                std::fprintf(stderr, "value %s is damaged\n", qPrintable(name));
                return 4;
            }
        }
        reg.getKeyNames();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
TIDEWELL_TEST_CHILD(registry_crash_reader, crashReaderChild);
} // namespace

// A program killed in the middle of writing its settings: the next start always opens the store
// and finds every value whole. The first writer creates the file, so a kill may also land while
// the store is being made.
TEST(Registry, OpensAfterAWriterIsKilledMidWrite)
{
    const QString file = tidewell::test::ScratchDir() + QStringLiteral("/crash-registry.sqlite");
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.start(tidewell::test::TestProgram(), {"--tidewell-child", "registry_crash_writer", file});
        ASSERT_TRUE(writer.waitForStarted(60000));
        // The kill lands after a number of writes that changes from round to round (none in the
        // first round: the store may still be being made).
        const int writes = round % 5;
        QByteArray seen;
        while (round > 0 && seen.count('\n') < writes && writer.state() == QProcess::Running)
            if (writer.waitForReadyRead(60000))
                seen += writer.readAllStandardOutput();
        ASSERT_EQ(writer.state(), QProcess::Running) << writer.readAllStandardError().toStdString();
        writer.kill();
        // Every other round the next program starts while the killed one may still be ending.
        if (round % 2 == 0)
            ASSERT_TRUE(writer.waitForFinished(60000));

        QProcess reader;
        reader.start(tidewell::test::TestProgram(), {"--tidewell-child", "registry_crash_reader", file});
        ASSERT_TRUE(reader.waitForFinished(120000));
        ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        ASSERT_TRUE(writer.state() == QProcess::NotRunning || writer.waitForFinished(60000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);
    }
}
