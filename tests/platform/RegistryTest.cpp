#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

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
